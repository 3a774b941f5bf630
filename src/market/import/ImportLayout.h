#pragma once
// What an imported file holds, told by its header row: English or Chinese column names in
// any order, extra columns ignored. The units of volumes and amounts come from the layout
// the names give away (akshare, baostock, tushare, or the plain one), from a unit written
// in the name ("成交量(股)", "amount(thousand)") or, above both, from the caller.
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

enum class ImportKind { DailyBars, IntradayBars, ExRights, Names, Blocks };

enum class SourceLayout { Plain, Akshare, AkshareSina, Baostock, Tushare };

// Units as powers of ten of the stored ones (lots, thousands of yuan): shares are -2,
// yuan -3, ten thousands of yuan 1.
inline constexpr int kSharesScale = -2;
inline constexpr int kLotsScale = 0;
inline constexpr int kYuanScale = -3;
inline constexpr int kThousandScale = 0;

inline constexpr int kNoColumn = -1;

struct ImportLayout {
  ImportKind kind = ImportKind::DailyBars;
  SourceLayout source = SourceLayout::Plain;
  int volumeScale = kLotsScale;
  int amountScale = kYuanScale;

  int code = kNoColumn;
  int name = kNoColumn;
  int date = kNoColumn;
  int time = kNoColumn;      // a time of day beside the date, or a whole date and time
  bool timeHasDate = false;  // the time column also carries the date
  int open = kNoColumn, high = kNoColumn, low = kNoColumn, close = kNoColumn;
  int volume = kNoColumn, amount = kNoColumn;
  int adjustFlag = kNoColumn;   // baostock: 3 is traded prices, 1 and 2 adjusted ones
  int tradeStatus = kNoColumn;  // baostock: 0 is a day without trading

  // Ex-rights events; amounts per share, or per 10 shares when the flag is set.
  int bonus = kNoColumn, conversion = kNoColumn, rights = kNoColumn, rightsPrice = kNoColumn, cash = kNoColumn;
  bool bonusPer10 = false, conversionPer10 = false, rightsPer10 = false, cashPer10 = false;

  int block = kNoColumn;
  int group = kNoColumn;

  // Fields a row must have to reach every column used.
  std::size_t columnsNeeded = 0;
};

struct LayoutOutcome {
  bool recognized = false;
  ImportLayout layout;
  std::string error;  // why not, naming the columns expected
};

// Header names in UTF-8.
LayoutOutcome recognizeHeader(const std::vector<std::string>& names);

// "daily bars, akshare layout (volume in lots, amount in yuan)".
std::string describeLayout(const ImportLayout& layout);
std::string unitName(int scale, bool volume);

}  // namespace ostrel
