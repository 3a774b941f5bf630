#pragma once
// The binary records of market data: the wire form (prices in thousandths as unsigned
// integers) and the memory form (32-bit floats), which is also the form of the data files.
// All records are little-endian and packed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "market/StockId.h"
#include "platform/LittleEndian.h"

namespace ostrel {

#pragma pack(push, 1)

struct WireBar {
  std::int32_t time;
  std::uint32_t open, high, low, close;  // thousandths of a yuan
  std::uint32_t volume;                  // lots
  std::uint32_t amount;                  // thousands of yuan
};

// A daily bar's time is market-local midnight of its day; a minute bar's time is the end
// of its interval; an aggregated bar carries the time of its last constituent.
struct KBar {
  std::int32_t time;
  float open, high, low, close;
  float volume;
  float amount;
};

struct WireQuoteSnapshot {
  std::int32_t time;
  std::uint32_t id;
  std::uint32_t previousClose, open, high, low, last;
  std::uint32_t volume, amount;
  std::uint32_t bidPrice[5], bidVolume[5], askPrice[5], askVolume[5];
};

struct QuoteSnapshot {
  std::int32_t time;
  std::uint32_t id;
  float previousClose, open, high, low, last;
  float volume, amount;
  float bidPrice[5], bidVolume[5], askPrice[5], askVolume[5];
};

struct WireQuoteTableRow {
  std::int32_t time;
  std::uint32_t id;
  std::uint32_t last, volume, amount, previousClose, open, high, low;
};

struct QuoteTableRow {
  std::int32_t time;
  std::uint32_t id;
  float last, volume, amount, previousClose, open, high, low;
};

struct WireTickRecord {
  std::int32_t time;
  std::uint32_t last;
  std::uint32_t volume, amount;  // cumulative for the day
  std::uint32_t bidPrice, bidVolume, askPrice, askVolume;
};

struct TickRecord {
  std::int32_t time;
  float last;
  float volume, amount;  // cumulative for the day
  float bidPrice, bidVolume, askPrice, askVolume;
};

// Identical on the wire, in memory and in pwr.dat.
struct ExRightsRecord {
  std::int32_t date;
  float bonusShares;   // 送股 per share
  float rightsShares;  // 配股 per share
  float rightsPrice;   // 配股价
  float cashDividend;  // 派现 per share
};

struct CodeListEntry {
  std::uint32_t id;
  char name[10];  // GBK, NUL-padded; a name of 10 bytes has no terminator
};

#pragma pack(pop)

static_assert(sizeof(WireBar) == 28);
static_assert(sizeof(KBar) == 28);
static_assert(sizeof(WireQuoteSnapshot) == 116);
static_assert(sizeof(QuoteSnapshot) == 116);
static_assert(sizeof(WireQuoteTableRow) == 36);
static_assert(sizeof(QuoteTableRow) == 36);
static_assert(sizeof(WireTickRecord) == 32);
static_assert(sizeof(TickRecord) == 32);
static_assert(sizeof(ExRightsRecord) == 20);
static_assert(sizeof(CodeListEntry) == 14);
static_assert(offsetof(QuoteSnapshot, bidPrice) == 36 && offsetof(QuoteSnapshot, askVolume) == 96);

// An ex-rights value counts only above this.
inline constexpr float kPresentThreshold = 0.0001f;

// The code list's in-memory entry. Texts are trimmed of leading and trailing blanks; the
// name stays GBK as stored (convert with gbkToUtf8 for the screen).
struct StockInfo {
  StockId id = 0;
  std::uint16_t marketLetters = kLettersSH;
  bool index = false;
  std::string code;      // "%06X" of the low 24 bits
  std::string name;      // GBK
  std::string initials;  // pinyin initials of the name, blanks removed
};

// Fills a StockInfo from a code-list entry. The initials are computed by the given
// converter (the pinyin conversion of the keyboard wizard); without one they stay empty.
using InitialsConverter = std::string (*)(const std::string& gbkName);
StockInfo makeStockInfo(const CodeListEntry& entry, InitialsConverter initials = nullptr);
std::string codeListName(const CodeListEntry& entry);  // at most 10 bytes, up to the first NUL

bool isIndex(const StockInfo& info);

// Wire to memory: prices divided by 1000, volumes and amounts converted as unsigned.
constexpr float priceFromWire(std::uint32_t thousandths) { return static_cast<float>(thousandths) / 1000.0f; }
constexpr float quantityFromWire(std::uint32_t value) { return static_cast<float>(value); }

KBar toKBar(const WireBar& wire);
QuoteSnapshot toQuoteSnapshot(const WireQuoteSnapshot& wire);
QuoteTableRow toQuoteTableRow(const WireQuoteTableRow& wire);
TickRecord toTickRecord(const WireTickRecord& wire);

// Memory to wire, as the server sends it: prices to the nearest thousandth, quantities to
// the nearest whole; values not above 0 become 0 and values past 32 bits the largest one.
std::uint32_t priceToWire(float price);
std::uint32_t quantityToWire(float value);

WireBar toWire(const KBar& bar);
WireQuoteSnapshot toWire(const QuoteSnapshot& snapshot);
WireQuoteTableRow toWire(const QuoteTableRow& row);
WireTickRecord toWire(const TickRecord& tick);

}  // namespace ostrel
