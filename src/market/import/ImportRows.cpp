/*
 * Turns the fields of one recognised data row into a bar, an ex-rights event or a stock id. Each
 * reader returns false or nullopt with a reason that names the bad field. Column indices come from
 * an ImportLayout, and the readers index fields directly, so a row must already have
 * layout.columnsNeeded fields. Prices become integer thousandths, and quantities stay doubles in
 * stored units until toWireBar rounds them and caps them at 32 bits. priceText and barTimeText
 * format values back into text for messages.
 */
#include "market/import/ImportRows.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "market/MarketTime.h"
#include "market/import/CsvValues.h"
#include "market/import/StockCodeForm.h"

namespace ostrel {
namespace {

// The largest uint32, held as a double so parsed values can be compared with it before conversion.
constexpr double kLargestWire = std::numeric_limits<std::uint32_t>::max();
constexpr int kPriceScale = 3;  // thousandths

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Example: 10250 prints as "10.250", then trailing zeros and a bare point are trimmed, giving
// "10.25". 10000 gives "10".
std::string priceText(std::uint32_t thousandths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", thousandths / 1000.0);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

bool readPrice(std::string_view field, const char* name, std::uint32_t& out, std::string& reason) {
  // Scale 3 turns yuan into thousandths: "10.255" becomes 10255.
  const auto value = parseDecimal(field, kPriceScale);
  if (!value) {
    reason = std::string("bad number ") + quoted(field) + " in " + name;
    return false;
  }
  const double thousandths = std::round(*value);
  // Checked after rounding, so a price that rounds to 0 is rejected, as are zero and negatives.
  if (thousandths < 1) {
    reason = std::string(name) + " " + quoted(field) + " is not above 0";
    return false;
  }
  if (thousandths > kLargestWire) {
    reason = std::string(name) + " " + quoted(field) + " is too large for the data files";
    return false;
  }
  out = static_cast<std::uint32_t>(thousandths);
  return true;
}

// Unlike a price, the scaled quantity keeps its fraction, and only its rounded size is bounded,
// matching what toWireBar applies. Example: "12345" shares at scale -2 is 123.45 lots.
bool readQuantity(std::string_view field, const char* name, int scale, double& out, std::string& reason) {
  const auto value = parseDecimal(field, scale);
  if (!value) {
    reason = std::string("bad number ") + quoted(field) + " in " + name;
    return false;
  }
  if (*value < 0) {
    reason = std::string("negative ") + name + " " + quoted(field);
    return false;
  }
  if (std::round(*value) > kLargestWire) {
    reason = std::string(name) + " " + quoted(field) + " is too large for the data files";
    return false;
  }
  out = *value;
  return true;
}

// Both spans include their end minutes.
bool inSession(int minute) {
  return (minute >= kAuctionOpenMinute && minute <= kMorningCloseMinute) ||
         (minute >= kAfternoonOpenMinute && minute <= kAfternoonCloseMinute);
}

// The bar time of an intraday row: the time column alone, or the date column with a time
// of day in the time column.
bool readIntradayTime(const Fields& fields, const ImportLayout& layout, std::int32_t& time, std::string& reason) {
  // The date column is read only when the time field is a bare time of day. Any other time field
  // goes to parseDateTime, so a full date and time there is used instead of the date column.
  const std::string_view timeField = fields[static_cast<std::size_t>(layout.time)];
  std::optional<DateTimeOfDay> at;
  if (layout.date != kNoColumn) {
    if (auto minute = parseMinuteOfDay(timeField)) {
      const std::string_view dateField = fields[static_cast<std::size_t>(layout.date)];
      auto date = parseDate(dateField);
      if (!date) {
        reason = "bad date " + quoted(dateField);
        return false;
      }
      at = DateTimeOfDay{*date, *minute};
    }
  }
  if (!at) at = parseDateTime(timeField);
  if (!at) {
    reason = "bad date and time " + quoted(timeField);
    return false;
  }
  if (!inSession(at->minuteOfDay)) {
    reason = "time " + quoted(timeField) + " is outside the session (09:15-11:30, 13:00-15:00)";
    return false;
  }
  // Example: date 2024-01-05 with time "09:31" gives minute 571, so the bar time is that midnight
  // plus 34260 seconds.
  time = static_cast<std::int32_t>(marketMidnightOf(at->date) + at->minuteOfDay * 60);
  return true;
}

// A per-share amount of an event column; an empty cell is 0.
bool readEventAmount(const Fields& fields, int column, bool per10, const char* name, float& out, std::string& reason) {
  out = 0;
  if (column == kNoColumn) return true;
  const std::string_view field = fields[static_cast<std::size_t>(column)];
  // A cell of nothing but spaces counts as empty, like an absent column.
  if (field.find_first_not_of(" ") == std::string_view::npos) return true;
  // Per-10 amounts are scaled by 10^-1, so "3" per 10 shares reads as 0.3 per share.
  const auto value = parseDecimal(field, per10 ? -1 : 0);
  if (!value) {
    reason = std::string("bad number ") + quoted(field) + " in " + name;
    return false;
  }
  if (*value < 0) {
    reason = std::string("negative ") + name + " " + quoted(field);
    return false;
  }
  out = static_cast<float>(*value);
  return true;
}

}  // namespace

// Rounds volume and amount to whole stored units and caps each at the uint32 maximum. readQuantity
// has already rejected negatives and values whose rounding exceeds it.
WireBar toWireBar(const InputBar& bar) {
  return WireBar{bar.time,
                 bar.open,
                 bar.high,
                 bar.low,
                 bar.close,
                 static_cast<std::uint32_t>(std::min(std::round(bar.volume), kLargestWire)),
                 static_cast<std::uint32_t>(std::min(std::round(bar.amount), kLargestWire))};
}

bool readBar(const Fields& fields, const ImportLayout& layout, int volumeScale, int amountScale, InputBar& bar,
             std::string& reason) {
  auto field = [&fields](int column) { return fields[static_cast<std::size_t>(column)]; };
  // A daily bar is stamped at the market-local midnight of its date.
  if (layout.kind == ImportKind::DailyBars) {
    const auto date = parseDate(field(layout.date));
    if (!date) {
      reason = "bad date " + quoted(field(layout.date));
      return false;
    }
    bar.time = static_cast<std::int32_t>(marketMidnightOf(*date));
  } else if (!readIntradayTime(fields, layout, bar.time, reason)) {
    return false;
  }
  // Prices are read in this order, and the reason from the first failure is kept.
  if (!readPrice(field(layout.open), "open", bar.open, reason) ||
      !readPrice(field(layout.high), "high", bar.high, reason) ||
      !readPrice(field(layout.low), "low", bar.low, reason) ||
      !readPrice(field(layout.close), "close", bar.close, reason))
    return false;
  if (bar.high < bar.low) {
    reason = "high " + priceText(bar.high) + " is below low " + priceText(bar.low);
    return false;
  }
  // Open and close must lie within low..high, inclusive at both ends.
  for (const auto& [price, name] : {std::pair{bar.open, "open"}, std::pair{bar.close, "close"}}) {
    if (price < bar.low || price > bar.high) {
      reason = std::string(name) + " " + priceText(price) + " is outside low " + priceText(bar.low) + " .. high " +
               priceText(bar.high);
      return false;
    }
  }
  return readQuantity(field(layout.volume), "volume", volumeScale, bar.volume, reason) &&
         readQuantity(field(layout.amount), "amount", amountScale, bar.amount, reason);
}

bool readExRights(const Fields& fields, const ImportLayout& layout, std::optional<ExRightsRecord>& event,
                  std::string& reason) {
  // Cleared first, so a failed row or a row without an event never leaves an earlier record
  // behind.
  event.reset();
  const std::string_view dateField = fields[static_cast<std::size_t>(layout.date)];
  const auto date = parseDate(dateField);
  if (!date) {
    reason = "bad date " + quoted(dateField);
    return false;
  }
  ExRightsRecord record{};
  record.date = static_cast<std::int32_t>(marketMidnightOf(*date));
  // Conversion goes into a local variable and is then folded into bonusShares below.
  float conversion = 0;
  if (!readEventAmount(fields, layout.bonus, layout.bonusPer10, "bonus", record.bonusShares, reason) ||
      !readEventAmount(fields, layout.conversion, layout.conversionPer10, "conversion", conversion, reason) ||
      !readEventAmount(fields, layout.rights, layout.rightsPer10, "rights", record.rightsShares, reason) ||
      !readEventAmount(fields, layout.rightsPrice, false, "rights_price", record.rightsPrice, reason) ||
      !readEventAmount(fields, layout.cash, layout.cashPer10, "cash", record.cashDividend, reason))
    return false;
  // Bonus and conversion shares scale the price alike.
  record.bonusShares += conversion;
  // kPresentThreshold decides what counts as present, both for the rights shares and for their
  // price.
  if (record.rightsShares > kPresentThreshold && record.rightsPrice <= kPresentThreshold) {
    reason = "a rights issue without its price";
    return false;
  }
  // Only bonus, rights or cash make an event. A row with none of them, or with only a rights
  // price, returns true with event left empty.
  if (record.bonusShares > kPresentThreshold || record.rightsShares > kPresentThreshold ||
      record.cashDividend > kPresentThreshold)
    event = record;
  return true;
}

std::optional<StockId> rowStock(const Fields& fields, const ImportLayout& layout, std::optional<StockId> fileStock,
                                std::optional<Market> bareMarket, std::string& reason) {
  if (layout.code != kNoColumn) {
    const std::string_view field = fields[static_cast<std::size_t>(layout.code)];
    // An empty code cell falls back to the file's stock. With no file stock, the empty cell is
    // still parsed and fails with the code-form reason.
    if (!field.empty() || !fileStock) {
      if (auto id = parseImportCode(field, bareMarket)) return id;
      reason = "unknown code form " + quoted(field) + " (use 600000, sh600000, sh.600000 or 600000.SH)";
      return std::nullopt;
    }
  }
  // Without a code column, the stock comes from the file, if it has one.
  if (fileStock) return fileStock;
  reason = "no stock code";
  return std::nullopt;
}

std::string barTimeText(std::int64_t time, bool withMinute) {
  const std::tm tm = marketTime(time);
  char text[64];
  if (withMinute)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

}  // namespace ostrel
