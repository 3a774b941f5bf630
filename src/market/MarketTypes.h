#pragma once
// Periods, adjustment modes and series kinds.
#include <cstdint>
#include <string>

namespace ostrel {

// Chart period. Values outside 1..10 are served as daily bars.
enum class KPeriod : int {
  Min5 = 1,
  Min10 = 2,
  Min15 = 3,
  Min30 = 4,
  Min60 = 5,
  Day = 6,
  Week = 7,
  Month = 8,
  Quarter = 9,
  Year = 10,
};

// Periods 1-5 are built from five-minute bars, the others from daily bars.
constexpr bool isMinutePeriod(int period) { return period >= 1 && period <= 5; }
constexpr bool isMinutePeriod(KPeriod period) { return isMinutePeriod(static_cast<int>(period)); }

// "五分钟线" ... "年线"; "未知" for any other value. UTF-8.
std::string periodName(int period);
inline std::string periodName(KPeriod period) { return periodName(static_cast<int>(period)); }

enum class AdjustMode : int {
  None = 1,      // 不复权
  Backward = 2,  // 后复权: earliest prices as traded
  Forward = 3,   // 前复权: latest prices as traded
};

enum class SeriesKind : int {
  Ticks = 2,
  Day = 3,
  Week = 4,
  Month = 5,
  Quarter = 6,
  Year = 7,
  F10 = 8,
  QuoteTable = 9,
  Min5 = 10,
  Min10 = 11,
  Min15 = 12,
  Min30 = 13,
  Min60 = 14,
};

// The series kind that holds the bars of a period (daily bars for values outside 1..10).
SeriesKind seriesKindOfPeriod(int period);

}  // namespace ostrel
