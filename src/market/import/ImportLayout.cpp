/*
 * Recognises what an import file holds from its header names, and records which column carries
 * each field and in what units. Each name passes through normalize, which drops blanks, quotes,
 * ASCII case, per-10-shares marks and unit suffixes. fieldOf then maps the remaining base to a
 * Field through kAliases. recognizeHeader keeps the first column for each field, picks the file's
 * kind from the fields present, and checks that kind's required columns. For bars it sets volume
 * and amount scales from the detected source layout, then lets units written in the column names
 * override them. describeLayout and unitName turn the result back into message text.
 */
#include "market/import/ImportLayout.h"

#include <algorithm>
#include <optional>

namespace ostrel {
namespace {

// One entry per column meaning. Several aliases can map to one Field, and each Field has its own
// case in recognizeHeader's switch.
enum class Field {
  Code,
  Name,
  Date,
  Time,
  Open,
  High,
  Low,
  Close,
  Volume,
  Amount,
  AdjustFlag,
  TradeStatus,
  Bonus,
  Conversion,
  Rights,
  RightsPrice,
  Cash,
  Block,
  Group,
};

struct Alias {
  std::string_view name;
  Field field;
};

// Names compared after lower-casing ASCII letters and dropping blanks and units.
constexpr Alias kAliases[] = {
    {"code", Field::Code},
    {"symbol", Field::Code},
    {"ts_code", Field::Code},
    {"stock_code", Field::Code},
    {"代码", Field::Code},
    {"股票代码", Field::Code},
    {"证券代码", Field::Code},
    {"name", Field::Name},
    {"stock_name", Field::Name},
    {"名称", Field::Name},
    {"股票名称", Field::Name},
    {"证券名称", Field::Name},
    {"简称", Field::Name},
    {"股票简称", Field::Name},
    {"证券简称", Field::Name},
    {"date", Field::Date},
    {"trade_date", Field::Date},
    {"ex_date", Field::Date},
    {"日期", Field::Date},
    {"交易日期", Field::Date},
    {"除权除息日", Field::Date},
    {"除权日", Field::Date},
    {"time", Field::Time},
    {"datetime", Field::Time},
    {"trade_time", Field::Time},
    {"时间", Field::Time},
    {"日期时间", Field::Time},
    {"open", Field::Open},
    {"开盘", Field::Open},
    {"开盘价", Field::Open},
    {"high", Field::High},
    {"最高", Field::High},
    {"最高价", Field::High},
    {"low", Field::Low},
    {"最低", Field::Low},
    {"最低价", Field::Low},
    {"close", Field::Close},
    {"收盘", Field::Close},
    {"收盘价", Field::Close},
    {"volume", Field::Volume},
    {"vol", Field::Volume},
    {"成交量", Field::Volume},
    {"amount", Field::Amount},
    {"成交额", Field::Amount},
    {"成交金额", Field::Amount},
    {"adjustflag", Field::AdjustFlag},
    {"tradestatus", Field::TradeStatus},
    {"bonus", Field::Bonus},
    {"bonus_shares", Field::Bonus},
    {"stk_div", Field::Bonus},
    {"送股", Field::Bonus},
    {"送转", Field::Bonus},
    {"送转股", Field::Bonus},
    {"conversion", Field::Conversion},
    {"转增", Field::Conversion},
    {"转增股", Field::Conversion},
    {"rights", Field::Rights},
    {"rights_shares", Field::Rights},
    {"配股", Field::Rights},
    {"rights_price", Field::RightsPrice},
    {"配股价", Field::RightsPrice},
    {"配股价格", Field::RightsPrice},
    {"cash", Field::Cash},
    {"cash_dividend", Field::Cash},
    {"dividend", Field::Cash},
    {"cash_div_tax", Field::Cash},
    {"派息", Field::Cash},
    {"派现", Field::Cash},
    {"分红", Field::Cash},
    {"现金分红", Field::Cash},
    {"block", Field::Block},
    {"block_name", Field::Block},
    {"sector", Field::Block},
    {"板块", Field::Block},
    {"板块名称", Field::Block},
    {"group", Field::Group},
    {"block_group", Field::Group},
    {"类别", Field::Group},
    {"板块类别", Field::Group},
};

// A unit spelling and its scale, as a power of ten of the stored unit (lots, or thousands of
// yuan).
struct UnitWord {
  std::string_view word;
  int scale;
  bool volume;
};

// Example: "万股" is 10000 shares, which is 100 lots, so scale 2. "万元" is 10000 yuan, which is 10
// thousand, so scale 1.
constexpr UnitWord kUnits[] = {
    {"股", kSharesScale, true},  {"shares", kSharesScale, true},  {"万股", 2, true},
    {"手", kLotsScale, true},    {"lots", kLotsScale, true},      {"元", kYuanScale, false},
    {"yuan", kYuanScale, false}, {"千元", kThousandScale, false}, {"thousand", kThousandScale, false},
    {"万元", 1, false},
};

// Spellings that say "per 10 shares"; removed from the name before it is looked up.
constexpr std::string_view kPer10Marks[] = {"(每10股)", "每10股", "(10股)", "_per10", "per10"};

// What normalize returns: the name to look up, the unit scale if the name carried one, and whether
// a per-10-shares mark was removed.
struct ColumnName {
  std::string base;
  std::optional<int> scale;
  bool per10 = false;
};

std::optional<UnitWord> unitOf(std::string_view word) {
  for (const UnitWord& unit : kUnits)
    if (unit.word == word) return unit;
  return std::nullopt;
}

// Searches again from the start after each replacement and reports whether anything was replaced.
bool replaceAll(std::string& text, std::string_view from, std::string_view to) {
  bool any = false;
  for (std::size_t at; (at = text.find(from)) != std::string::npos; any = true) text.replace(at, from.size(), to);
  return any;
}

// Example: for "成交量（股）", the full-width parentheses become ASCII and the trailing group "股" is a
// unit, so base is "成交量" with scale -2.
ColumnName normalize(const std::string& raw) {
  ColumnName column;
  std::string text;
  for (char c : raw) {
    // Dropping quotes lets quoted CSV header fields match. Only ASCII A-Z is lowered, so the UTF-8
    // bytes of Chinese names pass through unchanged.
    if (c == ' ' || c == '\t' || c == '"') continue;
    text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  // Parentheses are made ASCII first, so the per-10 marks and the trailing-group loop each see a
  // single spelling.
  replaceAll(text, "（", "(");
  replaceAll(text, "）", ")");
  // Each parenthesised mark comes before its bare form, so "(每10股)" is removed whole and leaves no
  // empty "()" behind.
  for (std::string_view mark : kPer10Marks)
    if (replaceAll(text, mark, "")) column.per10 = true;
  // Trailing "(...)" groups: units, or remarks such as "(税前)".
  while (text.size() > 2 && text.back() == ')') {
    // Each pass removes the last "(...)" group. A group that is a unit sets scale; any other
    // group, such as a remark, is just dropped. A group at the very start stays, so the name never
    // empties.
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos || open == 0) break;
    if (auto unit = unitOf(std::string_view(text).substr(open + 1, text.size() - open - 2))) column.scale = unit->scale;
    text.erase(open);
  }
  // An English unit after an underscore: volume_shares, amount_yuan.
  if (const std::size_t underscore = text.rfind('_'); underscore != std::string::npos) {
    // Only a suffix that is a known unit is cut. So "ts_code" and "cash_div_tax" stay whole, while
    // "amount_yuan" becomes "amount" with scale -3.
    if (auto unit = unitOf(std::string_view(text).substr(underscore + 1))) {
      column.scale = unit->scale;
      text.erase(underscore);
    }
  }
  column.base = text;
  return column;
}

std::optional<Field> fieldOf(const std::string& base) {
  for (const Alias& alias : kAliases)
    if (alias.name == base) return alias.field;
  return std::nullopt;
}

// True when every byte is below 0x80. Used to tell an English open column from a Chinese one.
bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The error text for a header that matches no kind; it lists the columns of each kind.
constexpr const char* kExpected =
    "expected one of: daily bars (date, open, high, low, close, volume, amount; code unless the file is named after "
    "its stock), intraday bars (the same with a datetime column, or date and time), ex-rights events (code, date, "
    "bonus, conversion, rights, rights_price, cash), names (code, name) or blocks (block, code; group optional), "
    "each also by its Chinese name (日期, 开盘, 最高, 最低, 收盘, 成交量, 成交额, 代码, 名称, 送股, 转增, 配股, "
    "配股价, 派息, 板块)";

}  // namespace

// Volume scales count from lots, and amount scales from thousands of yuan. So volume scale 2 is
// 100 lots of 100 shares, "10000 shares", and amount scale 1 is "10000 yuan".
std::string unitName(int scale, bool volume) {
  if (volume) {
    if (scale == kSharesScale) return "shares";
    if (scale == kLotsScale) return "lots";
    if (scale == 2) return "10000 shares";
    return "lots x 10^" + std::to_string(scale);
  }
  if (scale == kYuanScale) return "yuan";
  if (scale == kThousandScale) return "thousand yuan";
  if (scale == 1) return "10000 yuan";
  return "thousand yuan x 10^" + std::to_string(scale);
}

LayoutOutcome recognizeHeader(const std::vector<std::string>& names) {
  LayoutOutcome outcome;
  ImportLayout& layout = outcome.layout;
  std::optional<int> volumeUnit, amountUnit;
  // tushare and sina come from marker names, even names that map to no field. chinese comes from
  // the spelling of the open column.
  bool tushare = false, sina = false, chinese = false;
  int highest = -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ColumnName column = normalize(names[i]);
    // Checked on the normalized base before the alias lookup, so marker names are seen whether or
    // not they also map to a field.
    if (column.base == "ts_code" || column.base == "trade_date" || column.base == "trade_time") tushare = true;
    if (column.base == "outstanding_share") sina = true;
    const auto field = fieldOf(column.base);
    if (!field) continue;
    const int index = static_cast<int>(i);
    // take records a column only when the field has none yet and widens highest. Later duplicates
    // are therefore ignored, and columnsNeeded covers every column that was taken.
    auto take = [&](int& slot) {
      if (slot != kNoColumn) return false;  // the first column of a name counts
      slot = index;
      highest = std::max(highest, index);
      return true;
    };
    switch (*field) {
      case Field::Code:
        take(layout.code);
        break;
      case Field::Name:
        take(layout.name);
        break;
      case Field::Date:
        take(layout.date);
        break;
      case Field::Time:
        take(layout.time);
        break;
      case Field::Open:
        // Only the open column that was taken decides whether the layout counts as Chinese.
        if (take(layout.open)) chinese = !isAscii(column.base);
        break;
      case Field::High:
        take(layout.high);
        break;
      case Field::Low:
        take(layout.low);
        break;
      case Field::Close:
        take(layout.close);
        break;
      case Field::Volume:
        // The unit written in the taken column's name, if any, is kept so that it can override the
        // layout default below.
        if (take(layout.volume)) volumeUnit = column.scale;
        break;
      case Field::Amount:
        if (take(layout.amount)) amountUnit = column.scale;
        break;
      case Field::AdjustFlag:
        take(layout.adjustFlag);
        break;
      case Field::TradeStatus:
        take(layout.tradeStatus);
        break;
      case Field::Bonus:
        if (take(layout.bonus)) layout.bonusPer10 = column.per10;
        break;
      case Field::Conversion:
        if (take(layout.conversion)) layout.conversionPer10 = column.per10;
        break;
      case Field::Rights:
        if (take(layout.rights)) layout.rightsPer10 = column.per10;
        break;
      case Field::RightsPrice:
        take(layout.rightsPrice);
        break;
      case Field::Cash:
        if (take(layout.cash)) layout.cashPer10 = column.per10;
        break;
      case Field::Block:
        take(layout.block);
        break;
      case Field::Group:
        take(layout.group);
        break;
    }
  }
  // Example: columns taken at 0, 2 and 7 give columnsNeeded 8. If nothing is taken, highest stays
  // -1 and columnsNeeded is 0.
  layout.columnsNeeded = static_cast<std::size_t>(highest + 1);

  // Kinds are tried in this order: any price column means bars, then any event column, then a
  // block column, then code together with name. A header with both price and event columns is read
  // as bars.
  const bool bars =
      layout.open != kNoColumn || layout.high != kNoColumn || layout.low != kNoColumn || layout.close != kNoColumn;
  const bool events = layout.bonus != kNoColumn || layout.conversion != kNoColumn || layout.rights != kNoColumn ||
                      layout.rightsPrice != kNoColumn || layout.cash != kNoColumn;
  std::vector<std::string> missing;
  auto need = [&missing](int column, const char* name) {
    if (column == kNoColumn) missing.push_back(name);
  };
  if (bars) {
    need(layout.open, "open");
    need(layout.high, "high");
    need(layout.low, "low");
    need(layout.close, "close");
    need(layout.volume, "volume");
    need(layout.amount, "amount");
    // Either a date column or a time column satisfies the date requirement. A time column makes
    // the bars intraday.
    if (layout.date == kNoColumn && layout.time == kNoColumn) missing.push_back("date");
    layout.kind = layout.time != kNoColumn ? ImportKind::IntradayBars : ImportKind::DailyBars;
    if (!missing.empty()) {
      // Example: daily bars lacking high and amount give "daily bars without the columns high,
      // amount".
      outcome.error = std::string(layout.kind == ImportKind::DailyBars ? "daily" : "intraday") +
                      " bars without the column" + (missing.size() > 1 ? "s " : " ") + joined(missing);
      return outcome;
    }
    // Units: the layout's, then the column's own.
    if (layout.adjustFlag != kNoColumn) {
      // An adjustflag column means baostock, and it is checked before the tushare, sina and
      // Chinese hints. Its volumes are in shares, and amounts keep the yuan default.
      layout.source = SourceLayout::Baostock;
      layout.volumeScale = kSharesScale;
    } else if (tushare) {
      // Tushare daily bars keep lots for volume, and intraday bars keep yuan for amount.
      layout.source = SourceLayout::Tushare;
      // Daily bars come in lots and thousands of yuan, minute bars in shares and yuan.
      if (layout.kind == ImportKind::DailyBars)
        layout.amountScale = kThousandScale;
      else
        layout.volumeScale = kSharesScale;
    } else if (sina) {
      layout.source = SourceLayout::AkshareSina;
      layout.volumeScale = kSharesScale;
    } else if (chinese) {
      // The Chinese layout, like a plain header with none of the hints, keeps the defaults of lots
      // and yuan.
      layout.source = SourceLayout::Akshare;
    }
    // A unit in a column name beats the layout. For example, "volume(shares)" in a tushare daily
    // file gives volume scale -2.
    if (volumeUnit) layout.volumeScale = *volumeUnit;
    if (amountUnit) layout.amountScale = *amountUnit;
  } else if (events) {
    layout.kind = ImportKind::ExRights;
    // Events need only a date. Each event column is optional, and readEventAmount reads an absent
    // one as 0.
    if (layout.date == kNoColumn) {
      outcome.error = "ex-rights events without the column date";
      return outcome;
    }
  } else if (layout.block != kNoColumn) {
    layout.kind = ImportKind::Blocks;
    if (layout.code == kNoColumn) {
      outcome.error = "blocks without the column code";
      return outcome;
    }
  } else if (layout.code != kNoColumn && layout.name != kNoColumn) {
    // Names is the last kind tried, and it needs both code and name.
    layout.kind = ImportKind::Names;
  } else {
    outcome.error = std::string("unrecognised header; ") + kExpected;
    return outcome;
  }
  // Only the successful paths set recognized. Every error path returns with it false and error
  // filled.
  outcome.recognized = true;
  return outcome;
}

std::string describeLayout(const ImportLayout& layout) {
  switch (layout.kind) {
    case ImportKind::ExRights:
      return "ex-rights events";
    case ImportKind::Names:
      return "stock names";
    case ImportKind::Blocks:
      return "blocks";
    case ImportKind::DailyBars:
    case ImportKind::IntradayBars:
      break;
  }
  // Indexed by SourceLayout, whose enumerators are in this same order.
  static constexpr const char* kSources[] = {"plain", "akshare", "akshare (sina)", "baostock", "tushare"};
  // Example: a tushare daily layout gives "daily bars, tushare layout (volume in lots, amount in
  // thousand yuan)".
  return std::string(layout.kind == ImportKind::DailyBars ? "daily bars" : "intraday bars") + ", " +
         kSources[static_cast<int>(layout.source)] + " layout (volume in " + unitName(layout.volumeScale, true) +
         ", amount in " + unitName(layout.amountScale, false) + ")";
}

}  // namespace ostrel
