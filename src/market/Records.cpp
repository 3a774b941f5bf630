#include "market/Records.h"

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

}  // namespace ostrel
