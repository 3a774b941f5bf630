#pragma once
// The stock-pool lists: the eight tabs of the technical stock-pool window (each a pool of
// the web service and a house formula for the main chart), the long and short pools, the
// rows their replies give and the stock a click on a row shows. Texts are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "market/StockId.h"
#include "platform/CommandNumbers.h"
#include "gfx/Color.h"
#include "net/WebPaths.h"

namespace ostrel {

inline constexpr const char* kTechPoolWindowTitle = "技术股票池";

struct TechPoolTab {
  int command;
  const char* tab;
  const char* title;    // the window caption while the tab is selected
  const char* formula;  // put on the main chart when the tab is selected
  int poolId;
  const char* reason;   // shown beside the first line of the pool
};

// In the order of the tab bar.
const std::vector<TechPoolTab>& techPoolTabs();
// Nothing for a command without a page.
const TechPoolTab* techPoolTab(int command);
// The tab's pool page below base, for the user (percent-encoded).
std::string techPoolAddress(const std::string& base, const TechPoolTab& tab, const std::string& user);

struct PoolColumn {
  const char* title;
  int width;
  Color color;
  const char* font;
  int pointSize;
  bool bold;
};
// "序号", "股票代码", "股票名称", "入池日期", "入选理由".
const std::vector<PoolColumn>& techPoolColumns();

struct PoolRow {
  StockId id = 0;
  std::vector<std::string> cells;
};

// One row per pool line: its number among all lines of the body, code, name, date; the
// reason text only on the row of the body's first line.
std::vector<PoolRow> techPoolRows(const TechPoolTab& tab, const std::string& body);

struct LongShortPoolKind {
  const char* title;
  WebPage page;
};
inline constexpr LongShortPoolKind kLongPool{"最新做多股票池", WebPage::LongPool};
inline constexpr LongShortPoolKind kShortPool{"最新做空股票池", WebPage::ShortPool};
std::string longShortPoolAddress(const std::string& base, const LongShortPoolKind& kind, const std::string& user);
struct PoolHeader {
  const char* title;
  int width;
};
// "股票代码", "股票名称", "推荐日期".
const std::vector<PoolHeader>& longShortPoolColumns();
// Code, name and recommendation date per line of a reply longer than 10 bytes.
std::vector<PoolRow> longShortPoolRows(const std::string& body);

// A click on a row shows its stock, unless the row's code cell is empty.
std::optional<StockId> pickedPoolStock(const PoolRow& row, int codeColumn);
inline constexpr int kTechPoolCodeColumn = 1;
inline constexpr int kLongShortPoolCodeColumn = 0;

}  // namespace ostrel
