/*
 * Reads and writes the named fields of the raw 166-byte record, each little-endian at a fixed
 * offset. stockId joins the hexadecimal code text and the market letters into one id, and forStock
 * writes both back.
 */
#include "market/FinanceRecord.h"

namespace ostrel {

std::uint16_t FinanceRecord::marketLetters() const {
  return readLE<std::uint16_t>(bytes, kMarketLetters).value_or(0);
}

std::string FinanceRecord::code() const {
  const char* text = reinterpret_cast<const char*>(bytes.data() + kCode);
  std::size_t n = 0;
  while (n < kCodeBytes && text[n] != '\0') ++n;
  return std::string(text, n);
}

std::int32_t FinanceRecord::reportDate() const {
  return readLE<std::int32_t>(bytes, kReportDate).value_or(0);
}

StockId FinanceRecord::stockId() const {
  StockId id = hexPrefixValue(code()) & kCodeMask;
  switch (marketLetters()) {
    case kLettersSZ: return id + 0x1000000;
    case kLettersSB: return id + 0x2000000;
    default: return id;
  }
}

FinanceRecord FinanceRecord::forStock(StockId id, std::int32_t reportDate) {
  FinanceRecord record;
  writeLE(MutableByteSpan(record.bytes), kMarketLetters, ostrel::marketLetters(id));
  std::string text = codeText(id);
  // At most 9 bytes are copied into a zeroed record, so byte 13 always stays NUL.
  std::memcpy(record.bytes.data() + kCode, text.data(), std::min(text.size(), kCodeBytes - 1));
  writeLE(MutableByteSpan(record.bytes), kReportDate, reportDate);
  return record;
}

}  // namespace ostrel
