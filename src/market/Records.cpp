/*
 * Converts market records between the wire form and the memory form, and turns code-list entries
 * into StockInfo values. Each record kind has one template that lists its fields once and takes
 * the price and quantity conversions of the direction, so every toX and toWire pair follows the
 * same field order. Code and name texts lose leading and trailing spaces and tabs, and the
 * initials also lose their inner blanks.
 */
#include "market/Records.h"

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

// Only spaces and tabs count as blanks: "  ab c\t" gives "ab c", and an empty or all-blank text
// gives an empty string.
std::string trimBlanks(const std::string& text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Drops every space and tab, inner ones included, so "z g p" becomes "zgp".
std::string withoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return out;
}

}  // namespace

// Stops at the first NUL or after all 10 bytes, so a name that fills the array without a
// terminator is read in full without running past it.
std::string codeListName(const CodeListEntry& entry) {
  std::size_t n = 0;
  while (n < sizeof entry.name && entry.name[n] != '\0') ++n;
  return std::string(entry.name, n);
}

StockInfo makeStockInfo(const CodeListEntry& entry, InitialsConverter initials) {
  StockInfo info;
  info.id = entry.id;
  info.marketLetters = marketLetters(entry.id);
  info.index = isIndex(entry.id);
  info.code = trimBlanks(codeText(entry.id));
  info.name = trimBlanks(codeListName(entry));
  // The converter gets the already trimmed GBK name, and its result loses all blanks.
  if (initials) info.initials = trimBlanks(withoutBlanks(initials(info.name)));
  return info;
}

bool isIndex(const StockInfo& info) { return isIndex(info.id); }

std::uint32_t priceToWire(float price) {
  // The negated test also sends NaN, zero and negatives to 0.
  if (!(price > 0)) return 0;
  // Scaling in double, then rounding to the nearest thousandth: 12.3456 becomes 12345.6, then
  // 12346.
  const double scaled = std::round(static_cast<double>(price) * 1000.0);
  // Values at or past the 32-bit maximum clamp to it instead of overflowing the cast.
  return scaled >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(scaled);
}

std::uint32_t quantityToWire(float value) {
  if (!(value > 0)) return 0;
  // Rounds to the nearest whole, halves away from zero, so 2.5 becomes 3.
  const double rounded = std::round(static_cast<double>(value));
  return rounded >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(rounded);
}

namespace {

// Each record's fields are named once here and converted in either direction with the
// price and quantity conversions of that direction.
template <class Out, class In, class Price, class Quantity>
Out convertBar(const In& in, Price price, Quantity quantity) {
  // The brace order must match the members of both KBar and WireBar: time, open, high, low, close,
  // volume, amount; time passes unconverted.
  return Out{in.time,         price(in.open),      price(in.high), price(in.low), price(in.close),
             quantity(in.volume), quantity(in.amount)};
}

template <class Out, class In, class Price, class Quantity>
Out convertSnapshot(const In& in, Price price, Quantity quantity) {
  // Value-initialised first, then filled by name, with all five levels of each side converted.
  Out out{};
  out.time = in.time;
  out.id = in.id;
  out.previousClose = price(in.previousClose);
  out.open = price(in.open);
  out.high = price(in.high);
  out.low = price(in.low);
  out.last = price(in.last);
  out.volume = quantity(in.volume);
  out.amount = quantity(in.amount);
  for (int level = 0; level < 5; ++level) {
    out.bidPrice[level] = price(in.bidPrice[level]);
    out.bidVolume[level] = quantity(in.bidVolume[level]);
    out.askPrice[level] = price(in.askPrice[level]);
    out.askVolume[level] = quantity(in.askVolume[level]);
  }
  return out;
}

template <class Out, class In, class Price, class Quantity>
Out convertRow(const In& in, Price price, Quantity quantity) {
  // The order follows QuoteTableRow's members: time, id, last, volume, amount, previousClose,
  // open, high, low; time and id pass unconverted.
  return Out{in.time,           in.id,           price(in.last), quantity(in.volume), quantity(in.amount),
             price(in.previousClose), price(in.open), price(in.high), price(in.low)};
}

template <class Out, class In, class Price, class Quantity>
Out convertTick(const In& in, Price price, Quantity quantity) {
  // The cumulative volume and amount convert as quantities, like the best-level volumes.
  return Out{in.time,           price(in.last),       quantity(in.volume), quantity(in.amount),
             price(in.bidPrice), quantity(in.bidVolume), price(in.askPrice), quantity(in.askVolume)};
}

}  // namespace

KBar toKBar(const WireBar& wire) { return convertBar<KBar>(wire, priceFromWire, quantityFromWire); }
WireBar toWire(const KBar& bar) { return convertBar<WireBar>(bar, priceToWire, quantityToWire); }

QuoteSnapshot toQuoteSnapshot(const WireQuoteSnapshot& wire) {
  return convertSnapshot<QuoteSnapshot>(wire, priceFromWire, quantityFromWire);
}
WireQuoteSnapshot toWire(const QuoteSnapshot& snapshot) {
  return convertSnapshot<WireQuoteSnapshot>(snapshot, priceToWire, quantityToWire);
}

QuoteTableRow toQuoteTableRow(const WireQuoteTableRow& wire) {
  return convertRow<QuoteTableRow>(wire, priceFromWire, quantityFromWire);
}
WireQuoteTableRow toWire(const QuoteTableRow& row) { return convertRow<WireQuoteTableRow>(row, priceToWire, quantityToWire); }

TickRecord toTickRecord(const WireTickRecord& wire) { return convertTick<TickRecord>(wire, priceFromWire, quantityFromWire); }
WireTickRecord toWire(const TickRecord& tick) { return convertTick<WireTickRecord>(tick, priceToWire, quantityToWire); }

}  // namespace ostrel
