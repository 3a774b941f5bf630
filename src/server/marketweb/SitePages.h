#pragma once
// The readable HTML pages behind the client's web-page and browser commands.
#include <memory>

#include "server/web/WebRegistry.h"

namespace ostrel {

struct MarketAnalysis;

void addSitePages(WebRegistry& registry, std::shared_ptr<MarketAnalysis> analysis);

}  // namespace ostrel
