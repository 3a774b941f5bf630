#pragma once
// The news ticker and message pop-up endpoints of the web side.
#include <memory>

#include "server/web/WebRegistry.h"

namespace ostrel {

struct MarketAnalysis;

inline constexpr const char* kRollNewsEndpoint = "ostrel/live/rollnews.php";
inline constexpr const char* kMessagePopEndpoint = "ostrel/live/msg_pop.php";

void addNewsEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);

}  // namespace ostrel
