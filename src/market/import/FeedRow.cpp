/*
 * Writes and reads the live feed's CSV rows. columnNames fixes one canonical column order, which
 * feedCsvHeader and appendFeedRow write and which the Column enum indexes. FeedHeader::parse maps
 * each canonical name to its position in a received header, and row reads a line through that map
 * into a QuoteSnapshot. Both directions split lines with splitFeedFields and scale amounts the
 * same way: yuan in the text, thousands of yuan in the snapshot. A FeedHeader must come from parse
 * before row is called, because row indexes fields through columnOf_.
 */
#include "market/import/FeedRow.h"

#include <charconv>

#include "market/MarketTime.h"
#include "market/StockId.h"
#include "market/import/CsvValues.h"
#include "market/import/StockCodeForm.h"

namespace ostrel {
namespace {

// Passed to parseDecimal so that a yuan amount lands in thousands: "12345.6" with scale -3 becomes
// 12.3456.
constexpr int kYuanScale = -3;  // amounts are stored in thousands of yuan

// Positions in columnNames() and columnOf_. kFirstLevel (9) starts 20 order-book columns: bid1..5,
// bid_volume1..5, ask1..5, ask_volume1..5. A volume therefore sits 5 after its price, and an ask
// sits 10 after its bid.
enum Column { kCode, kTime, kLast, kOpen, kHigh, kLow, kPreviousClose, kVolume, kAmount, kFirstLevel };

// Strips blanks and tabs from both ends, and a carriage return from the end, so fields of CRLF
// lines parse like those of LF lines.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Reads exactly the two characters at position at as a number. Gives nullopt if the text is too
// short or if from_chars stops before both characters, as with "9:".
std::optional<int> twoDigits(std::string_view text, std::size_t at) {
  if (at + 2 > text.size()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, value);
  if (error != std::errc{} || end != text.data() + at + 2) return std::nullopt;
  return value;
}

}  // namespace

// Built once, on first call: nine fixed names, then 20 book names, 29 in all, in the order that
// the Column enum and row's level arithmetic assume.
const std::vector<std::string>& FeedHeader::columnNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out{"code", "time", "last", "open", "high", "low", "prev_close", "volume", "amount"};
    for (const char* side : {"bid", "ask"}) {
      for (int level = 1; level <= 5; ++level) out.push_back(side + std::to_string(level));
      for (int level = 1; level <= 5; ++level) out.push_back(std::string(side) + "_volume" + std::to_string(level));
    }
    return out;
  }();
  return names;
}

std::string feedCsvHeader() {
  std::string header;
  for (const std::string& name : FeedHeader::columnNames()) header += (header.empty() ? "" : ",") + name;
  return header + "\n";
}

void appendFeedRow(std::string& out, const QuoteSnapshot& s) {
  // The shortest text that reads back to the same float, or double for the amount.
  const auto number = [&out](auto value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    out += ',';
    // When to_chars fails, the field after the comma stays empty, and row reads an empty field
    // back as 0.
    if (error == std::errc{}) out.append(text, end);
  };
  out += marketLettersText(s.id) + codeText(s.id);
  const std::tm t = marketTime(s.time);
  char time[24];
  // The 19-character "YYYY-MM-DD HH:MM:SS" form that parseFeedTime accepts.
  std::snprintf(time, sizeof time, ",%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  out += time;
  for (float value : {s.last, s.open, s.high, s.low, s.previousClose, s.volume}) number(value);
  number(static_cast<double>(s.amount) * 1000.0);  // a float times 1000 is exact in a double
  for (const float* side : {s.bidPrice, s.bidVolume, s.askPrice, s.askVolume})
    for (int level = 0; level < 5; ++level) number(side[level]);
  out += '\n';
}

// Splits at every comma with no quoting. An empty line gives one empty field, and a trailing comma
// gives a trailing empty field.
std::vector<std::string_view> splitFeedFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t comma = line.find(',');
    fields.push_back(trimmed(line.substr(0, comma)));
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

std::optional<std::int64_t> parseFeedTime(std::string_view text) {
  text = trimmed(text);
  // Up to ten digits are read as Unix seconds, which cannot overflow int64. Zero, as in "0000", is
  // rejected.
  if (!text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int64_t seconds = 0;
    std::from_chars(text.data(), text.data() + text.size(), seconds);
    return seconds > 0 ? std::optional(seconds) : std::nullopt;
  }
  // The date, a blank or "T", then HH:MM:SS.
  if (text.size() != 19 || (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const auto date = parseDate(text.substr(0, 10));
  const auto hour = twoDigits(text, 11), minute = twoDigits(text, 14), second = twoDigits(text, 17);
  if (!date || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  // Example: "2024-01-05 09:30:15" gives that day's market midnight plus 9*3600 + 30*60 + 15 =
  // 34215 seconds.
  return marketMidnightOf(*date) + *hour * 3600 + *minute * 60 + *second;
}

std::variant<FeedHeader, std::string> FeedHeader::parse(std::string_view line) {
  const auto fields = splitFeedFields(line);
  FeedHeader header;
  std::string missing;
  for (const std::string& name : columnNames()) {
    int found = -1;
    // A field matches when it equals the name ignoring ASCII letter case. OR-ing 0x20 lowers
    // letters, and the plain comparison keeps characters such as '_' that the OR would change. The
    // first matching field wins.
    for (std::size_t i = 0; i < fields.size() && found < 0; ++i) {
      if (fields[i].size() != name.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < name.size() && same; ++k)
        same = (fields[i][k] | 0x20) == name[k] || fields[i][k] == name[k];
      if (same) found = static_cast<int>(i);
    }
    // All absent names are collected, so one error lists them together. Extra header fields are
    // never examined.
    if (found < 0) missing += (missing.empty() ? "" : ",") + name;
    header.columnOf_.push_back(found);
  }
  if (!missing.empty()) return "the header lacks the columns " + missing;
  return header;
}

std::variant<QuoteSnapshot, std::string> FeedHeader::row(std::string_view line) const {
  const auto fields = splitFeedFields(line);
  const auto field = [&](int column) { return fields[static_cast<std::size_t>(columnOf_[column])]; };
  // Every mapped index is checked against the field count before the field lambda indexes, so a
  // short line gives an error instead of reading past the fields.
  for (int index : columnOf_)
    if (static_cast<std::size_t>(index) >= fields.size()) return std::string("too few fields");
  QuoteSnapshot out{};
  const auto id = parseImportCode(field(kCode));
  if (!id) return "not a stock code: " + std::string(field(kCode));
  out.id = *id;
  const auto time = parseFeedTime(field(kTime));
  if (!time) return "not a time: " + std::string(field(kTime));
  out.time = static_cast<std::int32_t>(*time);

  const auto number = [&](int column, float& into, int scale = 0) -> std::optional<std::string> {
    const std::string_view text = field(column);
    // An empty field reads as 0. Any other text must be a decimal, which is scaled by 10^scale and
    // must not be negative.
    const auto value = text.empty() ? std::optional(0.0) : parseDecimal(text, scale);
    if (!value) return "not a number in " + columnNames()[static_cast<std::size_t>(column)] + ": " + std::string(text);
    if (*value < 0) return "negative " + columnNames()[static_cast<std::size_t>(column)];
    into = static_cast<float>(*value);
    return std::nullopt;
  };
  float* const targets[] = {&out.last, &out.open, &out.high, &out.low, &out.previousClose, &out.volume};
  // targets follows the kLast..kVolume order, so column - kLast picks the matching member.
  for (int column = kLast; column <= kVolume; ++column)
    if (auto error = number(column, *targets[column - kLast])) return *error;
  if (auto error = number(kAmount, out.amount, kYuanScale)) return *error;
  for (int level = 0; level < 5; ++level) {
    // Example for level 2: bid is column 11 (bid3), bid+5 is 16 (bid_volume3), ask is 21 (ask3)
    // and ask+5 is 26 (ask_volume3).
    const int bid = kFirstLevel + level, ask = kFirstLevel + 10 + level;
    for (auto [column, into] : {std::pair{bid, &out.bidPrice[level]}, {bid + 5, &out.bidVolume[level]},
                                {ask, &out.askPrice[level]}, {ask + 5, &out.askVolume[level]}})
      if (auto error = number(column, *into)) return *error;
  }
  // An empty previous close has become 0 above, so this rejects rows that lack one.
  if (!(out.previousClose > 0)) return std::string("no previous close");
  // High and low are compared only when both are non-zero, so an empty one does not fail the row.
  if (out.high > 0 && out.low > 0 && out.high < out.low) return std::string("high below low");
  return out;
}

}  // namespace ostrel
