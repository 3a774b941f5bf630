/*
 * Turns a stock's stored daily bars, plus the session quote when it is newer, into a short Chinese
 * verdict for one of three diagnosis types. barsOf flattens the bars into parallel close, high,
 * low and volume vectors, each sentence builder reads the tail of those vectors, and trendVerdict
 * joins two builders per type. The minimum-bar check in trendVerdict is what keeps every window
 * read by the builders inside the vectors.
 */
#include "server/analysis/TrendDiagnosis.h"

#include <algorithm>
#include <vector>

#include "market/MarketTime.h"

namespace ostrel {
namespace {

constexpr int kShape = 1;
constexpr int kShortTerm = 2;
constexpr int kTechnical = 3;
// This also covers the 25 closes that averagesSentence reads for the 20-day average taken five
// bars back.
constexpr std::size_t kMinimumBars = 35;  // MACD's slow average and signal line
constexpr std::size_t kKdjDays = 9;
constexpr double kHeavyVolume = 1.5;
constexpr double kLightVolume = 0.7;

struct Closes {
  std::vector<double> close, high, low, volume;
};

// The stored bars and, when it traded after them, the session's quote as the newest bar.
Closes barsOf(const MarketStock& s) {
  Closes c;
  for (const KBar& b : s.bars()) {
    c.close.push_back(b.close);
    c.high.push_back(b.high);
    c.low.push_back(b.low);
    c.volume.push_back(b.volume);
  }
  // The quote counts as a bar only if it traded (price and volume above zero) on a later day than
  // the newest stored bar, so a quote for that same day is never counted twice.
  if (s.quote && s.quote->last > 0 && s.quote->volume > 0 &&
      (s.bars().empty() || dateKey(s.quote->time) > dateKey(s.bars().back().time))) {
    c.close.push_back(s.quote->last);
    c.high.push_back(s.quote->high);
    c.low.push_back(s.quote->low);
    c.volume.push_back(s.quote->volume);
  }
  return c;
}

// Mean of the n values ending `back` places before the end: with 40 values, n 20 and back 5 it
// sums indices 15 to 34. Callers need at least n + back values.
double average(const std::vector<double>& v, std::size_t n, std::size_t back = 0) {
  double sum = 0;
  for (std::size_t i = v.size() - back - n; i < v.size() - back; ++i) sum += v[i];
  return sum / static_cast<double>(n);
}

// Seeded with the first value, then each step weighs the new value 2/(n+1): for n 12, out = (2v +
// 11·previous) / 13.
std::vector<double> ema(const std::vector<double>& v, double n) {
  std::vector<double> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = i == 0 ? v[0] : (2 * v[i] + (n - 1) * out[i - 1]) / (n + 1);
  return out;
}

std::string averagesSentence(const Closes& c) {
  const double ma5 = average(c.close, 5), ma10 = average(c.close, 10), ma20 = average(c.close, 20);
  // Comparing today's 20-day average with the one five bars earlier gives the slope of the
  // medium-term trend.
  const double ma20Before = average(c.close, 20, 5);
  std::string s;
  if (ma5 > ma10 && ma10 > ma20) s = "5日、10日、20日均线多头排列，";
  else if (ma5 < ma10 && ma10 < ma20) s = "5日、10日、20日均线空头排列，";
  else s = "均线相互缠绕，";
  s += ma20 > ma20Before ? "20日均线向上，中期趋势走强。" : "20日均线走平或向下，中期趋势偏弱。";
  const double last = c.close.back();
  s += last > ma5 ? "股价站上5日均线" : "股价位于5日均线下方";
  s += last > ma20 ? "，并在20日均线之上。" : "，且在20日均线之下。";
  return s;
}

std::string kdjSentence(const Closes& c) {
  // K and D start at 50 and are smoothed over the whole history; kBefore and dBefore keep the
  // values one bar earlier so a cross on the newest bar can be detected.
  double k = 50, d = 50, kBefore = 50, dBefore = 50;
  for (std::size_t i = 0; i < c.close.size(); ++i) {
    // The window is up to nine bars ending at bar i, shorter for the first eight bars.
    const std::size_t from = i + 1 >= kKdjDays ? i + 1 - kKdjDays : 0;
    const double hi = *std::max_element(c.high.begin() + from, c.high.begin() + i + 1);
    const double lo = *std::min_element(c.low.begin() + from, c.low.begin() + i + 1);
    // A window with high equal to low gives a neutral 50 instead of dividing by zero.
    const double rsv = hi > lo ? (c.close[i] - lo) / (hi - lo) * 100 : 50;
    kBefore = k;
    dBefore = d;
    // K moves a third of the way towards RSV, and D a third of the way towards the new K.
    k = (2 * k + rsv) / 3;
    d = (2 * d + k) / 3;
  }
  std::string s;
  // A cross counts as just happened only when the order of K and D flipped on the newest bar;
  // otherwise the current order is reported.
  if (k > d && kBefore <= dBefore) s = "KDJ刚刚金叉，";
  else if (k < d && kBefore >= dBefore) s = "KDJ刚刚死叉，";
  else s = k > d ? "KDJ处于多头状态，" : "KDJ处于空头状态，";
  if (k > 80) s += "K值进入超买区，短线谨防回落。";
  else if (k < 20) s += "K值进入超卖区，短线存在反弹机会。";
  else s += "K值处于中间区域。";
  return s;
}

std::string volumeSentence(const Closes& c) {
  // Newest volume against the mean of the five bars before it, with a tiny floor when those were
  // all zero: 15,000 against a mean of 10,000 gives exactly 1.5, which is not above kHeavyVolume
  // and reads as ordinary.
  const double ratio = c.volume.back() / std::max(1e-9, average(c.volume, 5, 1));
  if (ratio > kHeavyVolume) return "成交量明显放大，资金参与积极。";
  if (ratio < kLightVolume) return "成交量萎缩，观望气氛较浓。";
  return "成交量与近期均量相当。";
}

std::string macdSentence(const Closes& c) {
  const std::vector<double> fast = ema(c.close, 12), slow = ema(c.close, 26);
  std::vector<double> dif(c.close.size());
  for (std::size_t i = 0; i < dif.size(); ++i) dif[i] = fast[i] - slow[i];
  const std::vector<double> dea = ema(dif, 9);
  // n is the newest bar; n − 1 is needed to tell a fresh cross from an ongoing state.
  const std::size_t n = dif.size() - 1;
  std::string s;
  if (dif[n] > dea[n] && dif[n - 1] <= dea[n - 1]) s = "MACD刚刚金叉，";
  else if (dif[n] < dea[n] && dif[n - 1] >= dea[n - 1]) s = "MACD刚刚死叉，";
  else s = dif[n] > dea[n] ? "MACD红柱运行，" : "MACD绿柱运行，";
  s += dif[n] > 0 ? "DIF位于零轴之上，多方占优。" : "DIF位于零轴之下，空方占优。";
  return s;
}

}  // namespace

std::optional<std::string> trendVerdict(int type, const MarketStock& stock) {
  const Closes c = barsOf(stock);
  // Too short a history gives no verdict before any builder runs.
  if (c.close.size() < kMinimumBars) return std::nullopt;
  switch (type) {
    case kShape: return averagesSentence(c) + volumeSentence(c);
    case kShortTerm: return kdjSentence(c) + volumeSentence(c);
    case kTechnical: return macdSentence(c) + averagesSentence(c);
    default: return std::nullopt;
  }
}

}  // namespace ostrel
