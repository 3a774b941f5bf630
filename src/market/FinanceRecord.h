#pragma once
// One stock's finance figures: 166 bytes, the same on the wire and in finance.fin. Only
// the fields the finance panel reads are named; the others are carried unread.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "market/StockId.h"
#include "platform/LittleEndian.h"

namespace ostrel {

struct FinanceRecord {
  static constexpr std::size_t kSize = 166;

  // Byte offsets of the named fields. Amounts are thousands of yuan, shares 10,000s.
  static constexpr std::size_t kMarketLetters = 0;
  static constexpr std::size_t kCode = 4;  // hexadecimal text, NUL-terminated
  static constexpr std::size_t kCodeBytes = 10;
  static constexpr std::size_t kReportDate = 14;
  static constexpr std::size_t kTotalShares = 18;
  static constexpr std::size_t kCirculatingShares = 42;
  static constexpr std::size_t kTotalAssets = 54;
  static constexpr std::size_t kLiabilitiesFirst = 74;
  static constexpr std::size_t kLiabilitiesSecond = 78;
  static constexpr std::size_t kMainIncome = 94;
  static constexpr std::size_t kEquityRatio = 106;
  static constexpr std::size_t kTotalProfit = 126;
  static constexpr std::size_t kNetProfit = 134;
  static constexpr std::size_t kEarningsPerShare = 146;
  static constexpr std::size_t kNetAssetsPerShare = 150;
  static constexpr std::size_t kReturnOnNetAssets = 162;

  std::array<std::uint8_t, kSize> bytes{};

  // 0 for an offset past the record.
  float floatAt(std::size_t offset) const { return readLE<float>(bytes, offset).value_or(0.0f); }
  void setFloat(std::size_t offset, float value) { writeLE(MutableByteSpan(bytes), offset, value); }

  std::uint16_t marketLetters() const;
  std::string code() const;
  std::int32_t reportDate() const;
  // The stock the record belongs to: the code text read as hexadecimal ("SZ" adds
  // 0x1000000, "SB" 0x2000000, anything else is Shanghai).
  StockId stockId() const;
  // 负债总额 is kept in two parts.
  float totalLiabilities() const { return floatAt(kLiabilitiesFirst) + floatAt(kLiabilitiesSecond); }

  // A record for a stock, with the key fields filled in.
  static FinanceRecord forStock(StockId id, std::int32_t reportDate);

  bool operator==(const FinanceRecord&) const = default;
};

static_assert(sizeof(FinanceRecord) == FinanceRecord::kSize);

}  // namespace ostrel
