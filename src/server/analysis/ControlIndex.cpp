/*
 * Builds the control and accumulation ranking texts from a market snapshot. controlIndex measures
 * one window of daily bars. controlTopText and accumulationTopText turn each stock's values into a
 * ControlEntry, and lines grades the entries, sorts them and formats the first kRankingListLength.
 * The degree always comes from the control index, while the sort order and the printed value come
 * from shown, which the accumulation list sets to the five-day change.
 */
#include "server/analysis/ControlIndex.h"

#include <algorithm>
#include <cstdio>

#include "market/MarketTime.h"
#include "platform/TextCodec.h"
#include "server/analysis/Rankings.h"

namespace ostrel {
namespace {

constexpr int kQuartiles = 4;

struct ControlEntry {
  const MarketStock* stock;
  float control;
  float shown;  // what the list ranks by
  int degree = 0;
};

std::string lines(std::vector<ControlEntry>& entries) {
  // Quartile limits over every stock that has an index.
  std::vector<float> sorted;
  for (const ControlEntry& e : entries) sorted.push_back(e.control);
  std::sort(sorted.begin(), sorted.end());
  for (ControlEntry& e : entries) {
    // below counts the indexes strictly smaller than this one, so equal indexes share a degree.
    // With 8 entries, 0 below gives degree 1 and 7 below gives 1 + 28/8 = 4. Degrees are set over
    // every entry before the list is cut to its first lines.
    const auto below = std::lower_bound(sorted.begin(), sorted.end(), e.control) - sorted.begin();
    e.degree = std::min(kQuartiles, 1 + static_cast<int>(below * kQuartiles / static_cast<std::ptrdiff_t>(sorted.size())));
  }
  std::sort(entries.begin(), entries.end(), [](const ControlEntry& a, const ControlEntry& b) {
    return a.shown != b.shown ? a.shown > b.shown : a.stock->id < b.stock->id;
  });
  std::string text;
  for (std::size_t i = 0; i < entries.size() && i < kRankingListLength; ++i) {
    const ControlEntry& e = entries[i];
    // Each entry got a value from controlIndex, so its stock has at least kControlDays + 1 bars.
    const std::tm t = marketTime(e.stock->bars().back().time);
    char line[160];
    std::snprintf(line, sizeof line, "%zu,%s,%s,%.2f,%d,%04d%02d%02d\n", i + 1, codeText(e.stock->id).c_str(),
                  gbkToUtf8(e.stock->name).c_str(), e.shown, e.degree, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    text += line;
  }
  return text;
}

}  // namespace

std::optional<float> controlIndex(const std::vector<KBar>& daily, int back) {
  // The extra bar is the close before the window's first day, which that day is compared with. For
  // example, 30 bars with back 5 give end 25, a window of bars 5-24, and bar 4 as the first
  // reference.
  const std::size_t needed = kControlDays + 1 + static_cast<std::size_t>(back);
  if (back < 0 || daily.size() < needed) return std::nullopt;
  const std::size_t end = daily.size() - static_cast<std::size_t>(back);
  double up = 0, total = 0;
  for (std::size_t i = end - kControlDays; i < end; ++i) {
    total += daily[i].volume;
    if (daily[i].close > daily[i - 1].close) up += daily[i].volume;
  }
  if (!(total > 0)) return std::nullopt;
  return static_cast<float>(up / total * 100.0);
}

std::string controlTopText(const MarketSnapshot& market) {
  std::vector<ControlEntry> entries;
  for (const MarketStock& s : market.stocks)
    if (auto c = controlIndex(s.bars())) entries.push_back(ControlEntry{&s, *c, *c});
  return lines(entries);
}

std::string accumulationTopText(const MarketSnapshot& market) {
  std::vector<ControlEntry> entries;
  for (const MarketStock& s : market.stocks) {
    const auto now = controlIndex(s.bars());
    const auto before = controlIndex(s.bars(), kAccumulationDays);
    if (now && before) entries.push_back(ControlEntry{&s, *now, *now - *before});
  }
  return lines(entries);
}

}  // namespace ostrel
