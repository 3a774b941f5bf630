#pragma once
// The news ticker and message pop-up endpoints of the web side.
#include <memory>

#include "server/web/WebRegistry.h"

namespace ostrel {

struct MarketAnalysis;

void addNewsEndpoints(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);

}  // namespace ostrel
