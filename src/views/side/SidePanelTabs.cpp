/*
 * Builds the side tab lists of the K-line and intraday charts in their fixed orders, dropping the
 * stock-only sector and finance tabs for an index, and finds a tab's position by its kind.
 */
#include "views/side/SidePanelTabs.h"

namespace ostrel {
namespace {

constexpr SideTab kSectors{"板", SidePanelKind::Sectors};
constexpr SideTab kTicks{"笔", SidePanelKind::Ticks};
constexpr SideTab kPrices{"价", SidePanelKind::PriceTable};
constexpr SideTab kFinance{"财", SidePanelKind::Finance};
constexpr SideTab kBigOrders{"单", SidePanelKind::BigOrders};
constexpr SideTab kChips{"本", SidePanelKind::Chips};
constexpr SideTab kCostLayers{"势", SidePanelKind::CostLayers};
constexpr SideTab kDayChips{"筹", SidePanelKind::IntradayChips};

// The list is taken by value and trimmed with erase_if, so the remaining tabs keep their relative
// order.
std::vector<SideTab> withoutStockOnly(std::vector<SideTab> tabs, StockId stock) {
  if (!isIndex(stock)) return tabs;
  std::erase_if(tabs, [](const SideTab& tab) { return tab.kind == SidePanelKind::Sectors || tab.kind == SidePanelKind::Finance; });
  return tabs;
}

}  // namespace

std::vector<SideTab> klineSideTabs(StockId stock) {
  return withoutStockOnly({kSectors, kTicks, kPrices, kFinance, kBigOrders, kChips, kCostLayers}, stock);
}

std::vector<SideTab> intradaySideTabs(StockId stock) {
  return withoutStockOnly({kTicks, kSectors, kPrices, kFinance, kBigOrders, kDayChips}, stock);
}

// Returns 0 both for a kind that is not present and for an empty list, so a caller indexing the
// result needs a non-empty list.
int sideTabIndex(const std::vector<SideTab>& tabs, SidePanelKind kind) {
  for (std::size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i].kind == kind) return static_cast<int>(i);
  return 0;
}

}  // namespace ostrel
