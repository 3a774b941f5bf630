#include "market/FinanceRecord.h"

namespace ostrel {

std::uint16_t FinanceRecord::marketLetters() const {
  std::uint16_t letters;
  std::memcpy(&letters, bytes.data() + kMarketLetters, 2);
  return letters;
}

std::string FinanceRecord::code() const {
  const char* text = reinterpret_cast<const char*>(bytes.data() + kCode);
  std::size_t n = 0;
  while (n < kCodeBytes && text[n] != '\0') ++n;
  return std::string(text, n);
}

std::int32_t FinanceRecord::reportDate() const {
  std::int32_t date;
  std::memcpy(&date, bytes.data() + kReportDate, 4);
  return date;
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
  std::uint16_t letters = ostrel::marketLetters(id);
  std::memcpy(record.bytes.data() + kMarketLetters, &letters, 2);
  std::string text = codeText(id);
  std::memcpy(record.bytes.data() + kCode, text.data(), text.size());
  std::memcpy(record.bytes.data() + kReportDate, &reportDate, 4);
  return record;
}

}  // namespace ostrel
