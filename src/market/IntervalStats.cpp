/*
 * Computes the figures of a chosen bar range and formats them as caption lines. intervalStats
 * clamps the range to the vector and walks the bars once for extremes, sums and rise/fall counts.
 * It then derives the ratios, skipping each one whose divisor is zero. intervalStatsLines prints
 * each field with its own format.
 */
#include "market/IntervalStats.h"

#include <algorithm>
#include <cstdio>

#include "market/MarketTime.h"

namespace ostrel {
namespace {

constexpr double kSharesPerLot = 100;
constexpr double kYuanPerAmountUnit = 1000;
constexpr double kSharesPerShareUnit = 10000;

std::string formatTime(std::int32_t time, bool minute) {
  std::tm tm = marketTime(time);
  char text[32];
  // A failed format gives an empty time text.
  if (std::strftime(text, sizeof text, minute ? "%Y-%m-%d %H:%M" : "%Y-%m-%d", &tm) == 0) return {};
  return text;
}

std::string line(const char* caption, const char* format, double value) {
  char text[96];
  std::snprintf(text, sizeof text, format, value);
  return std::string(caption) + " " + text;
}

}  // namespace

std::optional<IntervalStats> intervalStats(const std::vector<KBar>& bars, int first, int last, double circulatingShares) {
  // On 5 bars, first 8 and last -3 become 0..4, while 7 and 9 become 7..4 and give nullopt.
  if (first > last) std::swap(first, last);
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(bars.size()) - 1);
  if (first > last) return std::nullopt;
  IntervalStats s;
  s.firstTime = bars[first].time;
  s.lastTime = bars[last].time;
  s.barCount = last - first + 1;
  s.open = bars[first].open;
  s.close = bars[last].close;
  s.high = bars[first].high;
  s.low = bars[first].low;
  // At index 0 no earlier close exists, so the first bar's open stands in and the first bar's
  // close is counted up or down against it.
  s.reference = first > 0 ? bars[first - 1].close : bars[first].open;
  double previousClose = s.reference;
  for (int i = first; i <= last; ++i) {
    const KBar& bar = bars[i];
    s.high = std::max<double>(s.high, bar.high);
    s.low = std::min<double>(s.low, bar.low);
    s.volume += bar.volume;
    s.amount += bar.amount;
    if (bar.close > previousClose) ++s.upBars;
    else if (bar.close < previousClose) ++s.downBars;
    previousClose = bar.close;
  }
  s.change = s.close - s.reference;
  if (s.reference != 0) {
    s.changePercent = s.change * 100 / s.reference;
    s.amplitudePercent = (s.high - s.low) * 100 / s.reference;
  }
  // 500 thousand yuan over 100 lots is 500000 / 10000 = 50 yuan a share.
  if (s.volume > 0) s.averagePrice = s.amount * kYuanPerAmountUnit / (s.volume * kSharesPerLot);
  if (circulatingShares > 0)
    s.turnoverPercent = s.volume * kSharesPerLot * 100 / (circulatingShares * kSharesPerShareUnit);
  return s;
}

std::vector<std::string> intervalStatsLines(const IntervalStats& s, bool minute) {
  // amount / 10 turns thousands of yuan into ten-thousands; barCount, upBars and downBars pass
  // through line as doubles printed with "%.0f".
  std::vector<std::string> lines = {
      "起始 " + formatTime(s.firstTime, minute),
      "终止 " + formatTime(s.lastTime, minute),
      line("周期数", "%.0f", s.barCount),
      line("开盘", "%.2f", s.open),
      line("最高", "%.2f", s.high),
      line("最低", "%.2f", s.low),
      line("收盘", "%.2f", s.close),
      line("涨跌", "%+.2f", s.change),
      line("涨幅", "%+.2f%%", s.changePercent),
      line("振幅", "%.2f%%", s.amplitudePercent),
      line("总手", "%.0f", s.volume),
      line("金额(万)", "%.1f", s.amount / 10),
      line("均价", "%.3f", s.averagePrice),
  };
  // Without known circulating shares the line shows "-".
  lines.push_back(s.turnoverPercent ? line("换手", "%.2f%%", *s.turnoverPercent) : std::string("换手 -"));
  lines.push_back(line("上涨", "%.0f", s.upBars));
  lines.push_back(line("下跌", "%.0f", s.downBars));
  return lines;
}

}  // namespace ostrel
