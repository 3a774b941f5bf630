#include "market/Records.h"

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

std::string trimBlanks(const std::string& text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string withoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t') out.push_back(c);
  }
  return out;
}

}  // namespace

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
  if (initials) info.initials = trimBlanks(withoutBlanks(initials(info.name)));
  return info;
}

bool isIndex(const StockInfo& info) { return isIndex(info.id); }

KBar toKBar(const WireBar& wire) {
  return KBar{wire.time,
              priceFromWire(wire.open),
              priceFromWire(wire.high),
              priceFromWire(wire.low),
              priceFromWire(wire.close),
              quantityFromWire(wire.volume),
              quantityFromWire(wire.amount)};
}

QuoteSnapshot toQuoteSnapshot(const WireQuoteSnapshot& wire) {
  QuoteSnapshot q{};
  q.time = wire.time;
  q.id = wire.id;
  q.previousClose = priceFromWire(wire.previousClose);
  q.open = priceFromWire(wire.open);
  q.high = priceFromWire(wire.high);
  q.low = priceFromWire(wire.low);
  q.last = priceFromWire(wire.last);
  q.volume = quantityFromWire(wire.volume);
  q.amount = quantityFromWire(wire.amount);
  for (int level = 0; level < 5; ++level) {
    q.bidPrice[level] = priceFromWire(wire.bidPrice[level]);
    q.bidVolume[level] = quantityFromWire(wire.bidVolume[level]);
    q.askPrice[level] = priceFromWire(wire.askPrice[level]);
    q.askVolume[level] = quantityFromWire(wire.askVolume[level]);
  }
  return q;
}

QuoteTableRow toQuoteTableRow(const WireQuoteTableRow& wire) {
  return QuoteTableRow{wire.time,
                       wire.id,
                       priceFromWire(wire.last),
                       quantityFromWire(wire.volume),
                       quantityFromWire(wire.amount),
                       priceFromWire(wire.previousClose),
                       priceFromWire(wire.open),
                       priceFromWire(wire.high),
                       priceFromWire(wire.low)};
}

TickRecord toTickRecord(const WireTickRecord& wire) {
  return TickRecord{wire.time,
                    priceFromWire(wire.last),
                    quantityFromWire(wire.volume),
                    quantityFromWire(wire.amount),
                    priceFromWire(wire.bidPrice),
                    quantityFromWire(wire.bidVolume),
                    priceFromWire(wire.askPrice),
                    quantityFromWire(wire.askVolume)};
}

std::uint32_t priceToWire(float price) {
  if (!(price > 0)) return 0;
  const double scaled = std::round(static_cast<double>(price) * 1000.0);
  return scaled >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(scaled);
}

std::uint32_t quantityToWire(float value) {
  if (!(value > 0)) return 0;
  const double rounded = std::round(static_cast<double>(value));
  return rounded >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                              : static_cast<std::uint32_t>(rounded);
}

WireBar toWire(const KBar& bar) {
  return WireBar{bar.time,
                 priceToWire(bar.open),
                 priceToWire(bar.high),
                 priceToWire(bar.low),
                 priceToWire(bar.close),
                 quantityToWire(bar.volume),
                 quantityToWire(bar.amount)};
}

WireQuoteSnapshot toWire(const QuoteSnapshot& snapshot) {
  WireQuoteSnapshot out{};
  out.time = snapshot.time;
  out.id = snapshot.id;
  out.previousClose = priceToWire(snapshot.previousClose);
  out.open = priceToWire(snapshot.open);
  out.high = priceToWire(snapshot.high);
  out.low = priceToWire(snapshot.low);
  out.last = priceToWire(snapshot.last);
  out.volume = quantityToWire(snapshot.volume);
  out.amount = quantityToWire(snapshot.amount);
  for (int level = 0; level < 5; ++level) {
    out.bidPrice[level] = priceToWire(snapshot.bidPrice[level]);
    out.bidVolume[level] = quantityToWire(snapshot.bidVolume[level]);
    out.askPrice[level] = priceToWire(snapshot.askPrice[level]);
    out.askVolume[level] = quantityToWire(snapshot.askVolume[level]);
  }
  return out;
}

WireQuoteTableRow toWire(const QuoteTableRow& row) {
  return WireQuoteTableRow{row.time,
                           row.id,
                           priceToWire(row.last),
                           quantityToWire(row.volume),
                           quantityToWire(row.amount),
                           priceToWire(row.previousClose),
                           priceToWire(row.open),
                           priceToWire(row.high),
                           priceToWire(row.low)};
}

WireTickRecord toWire(const TickRecord& tick) {
  return WireTickRecord{tick.time,
                        priceToWire(tick.last),
                        quantityToWire(tick.volume),
                        quantityToWire(tick.amount),
                        priceToWire(tick.bidPrice),
                        quantityToWire(tick.bidVolume),
                        priceToWire(tick.askPrice),
                        quantityToWire(tick.askVolume)};
}

}  // namespace ostrel
