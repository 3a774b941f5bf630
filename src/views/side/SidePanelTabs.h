#pragma once
// The side tab bars of the two charts: the panels each offers by their one-character
// names. An index has no sector or finance panel, so its bars leave 板 and 财 out.
#include <vector>

#include "market/StockId.h"
#include "views/side/SidePanelKind.h"

namespace ostrel {

struct SideTab {
  const char* label;  // UTF-8
  SidePanelKind kind;
  friend bool operator==(const SideTab&, const SideTab&) = default;
};

// 板 笔 价 财 单 本 势.
std::vector<SideTab> klineSideTabs(StockId stock);
// 笔 板 价 财 单 筹.
std::vector<SideTab> intradaySideTabs(StockId stock);
// The tab showing kind, else the first.
int sideTabIndex(const std::vector<SideTab>& tabs, SidePanelKind kind);

}  // namespace ostrel
