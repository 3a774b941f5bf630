/*
 * Accumulates an index from member histories and turns the sums into index levels. addMember adds
 * each member's daily bars, scaled by weight over reference price, into per-day sums, and its
 * recent-minute and session points into per-point sums. finish then chains levels from the base
 * level, moving each day's previous close by the weighted average ratio, and rebuilds the recent
 * days and the session from the point sums. All members must be added before finish.
 */
#include "server/demo/IndexBuilder.h"

#include <algorithm>
#include <cmath>

namespace ostrel::demo {
namespace {

constexpr double kIndexTick = 0.01;

// Grows the sums to the longest member's point count, so a shorter member adds nothing past its
// own end.
void addPoints(std::vector<double>& sums, const std::vector<float>& values, double scale) {
  if (sums.size() < values.size()) sums.resize(values.size(), 0.0);
  for (std::size_t k = 0; k < values.size(); ++k) sums[k] += values[k] * scale;
}

// Index levels at the points of a day from the weighted sums.
IntradayPoints levels(double previous, double weight, const std::vector<double>& price,
                      const std::vector<double>& volume, const std::vector<double>& amount, std::size_t count) {
  IntradayPoints points;
  for (std::size_t k = 0; k < count; ++k) {
    // The weighted sum over total weight is the index's relative move: two members of weight 1 at
    // 1.02 and 0.98 of their references give 2.0 / 2 = 1.0, so the level stays put. A missing
    // point or zero weight also keeps the previous level.
    const double ratio = weight > 0 && k < price.size() ? price[k] / weight : 1.0;
    points.price.push_back(static_cast<float>(roundToTick(previous * ratio, kIndexTick)));
    points.volume.push_back(k < volume.size() ? static_cast<float>(volume[k]) : 0.0f);
    points.amount.push_back(k < amount.size() ? static_cast<float>(amount[k]) : 0.0f);
  }
  return points;
}

// Open is the first point and close the last; high, low, volume and amount come from all points.
KBar barOf(std::int64_t day, const IntradayPoints& points) {
  KBar bar{static_cast<std::int32_t>(day), points.price.front(), points.price.front(), points.price.front(),
           points.price.back(), 0, 0};
  double volume = 0, amount = 0;
  for (std::size_t k = 0; k < points.price.size(); ++k) {
    bar.high = std::max(bar.high, points.price[k]);
    bar.low = std::min(bar.low, points.price[k]);
    volume += points.volume[k];
    amount += points.amount[k];
  }
  bar.volume = static_cast<float>(volume);
  bar.amount = static_cast<float>(amount);
  return bar;
}

}  // namespace

IndexBuilder::IndexBuilder(const IndexProfile& profile, std::size_t dayCount)
    : profile_(profile), days_(dayCount), recent_(kRecentDays > 1 ? kRecentDays - 1 : 0) {}

void IndexBuilder::addMember(const SeriesHistory& member) {
  // Only days that both have are summed, so a shorter member adds to the earliest days only.
  const std::size_t count = std::min(days_.size(), member.daily.size());
  for (std::size_t d = 0; d < count; ++d) {
    const KBar& bar = member.daily[d];
    // weight / reference turns a price into weight × relative price: weight 100, reference 10 and
    // close 10.5 add 105 to the close sum and 100 to the weight, which finish turns into a ratio
    // of 1.05.
    const double scale = member.weight[d] / member.reference[d];
    DaySums& sums = days_[d];
    sums.weight += member.weight[d];
    sums.open += bar.open * scale;
    sums.high += bar.high * scale;
    sums.low += bar.low * scale;
    sums.close += bar.close * scale;
    sums.volume += bar.volume;
    sums.amount += bar.amount;
  }
  // Intraday points: weights are those of the recent days, which end at the last day.
  const std::size_t firstRecent = member.daily.size() - std::min<std::size_t>(member.daily.size(), kRecentDays);
  for (std::size_t r = 0; r < member.recentMinutes.size() && r < recent_.size(); ++r) {
    const std::size_t d = firstRecent + r;
    const IntradayPoints& points = member.recentMinutes[r];
    addPoints(recent_[r].price, points.price, member.weight[d] / member.reference[d]);
    addPoints(recent_[r].volume, points.volume, 1.0);
    addPoints(recent_[r].amount, points.amount, 1.0);
  }
  if (!member.session.price.empty()) {
    // Session points use the weight and reference of the member's last day.
    const std::size_t d = member.daily.size() - 1;
    addPoints(session_.price, member.session.price, member.weight[d] / member.reference[d]);
    addPoints(session_.volume, member.session.volume, 1.0);
    addPoints(session_.amount, member.session.amount, 1.0);
  }
}

SeriesHistory IndexBuilder::finish(const std::vector<std::int64_t>& days) const {
  SeriesHistory history;
  double previous = profile_.baseLevel;
  // From this day on, levels come from the intraday point sums instead of the daily sums.
  const std::size_t recentFrom = days.size() > kRecentDays ? days.size() - kRecentDays : 0;
  for (std::size_t d = 0; d < days.size(); ++d) {
    const DaySums& sums = days_[d];
    // Reference and weight are recorded per day in the same form as a member's history.
    history.reference.push_back(previous);
    history.weight.push_back(sums.weight);
    KBar bar{static_cast<std::int32_t>(days[d]), 0, 0, 0, 0, static_cast<float>(sums.volume),
             static_cast<float>(sums.amount)};
    if (d >= recentFrom) {
      const std::size_t r = d - recentFrom;
      // The last day uses the session sums at session resolution; earlier recent days use
      // recent_[r] at minute resolution.
      const bool session = d + 1 == days.size();
      const PointSums& pointSums = session ? session_ : recent_[r];
      IntradayPoints points = levels(previous, sums.weight, pointSums.price, pointSums.volume, pointSums.amount,
                                     session ? kSessionPoints : kMinutePoints);
      // The daily bar is rebuilt from the points so it agrees with the intraday data, volume and
      // amount included.
      bar = barOf(days[d], points);
      const auto bars = fiveMinuteBars(days[d], points);
      history.min5.insert(history.min5.end(), bars.begin(), bars.end());
      if (session) {
        double volume = 0, amount = 0;
        // Ticks carry running totals of volume and amount.
        for (int g = 0; g < kSessionPoints; ++g) {
          const auto k = static_cast<std::size_t>(g);
          volume += points.volume[k];
          amount += points.amount[k];
          history.ticks.push_back(TickRecord{static_cast<std::int32_t>(sessionPointTime(days[d], g)), points.price[k],
                                             static_cast<float>(volume), static_cast<float>(amount), 0, 0, 0, 0});
        }
        QuoteSnapshot& snap = history.snapshot;
        snap.time = history.ticks.back().time;
        snap.id = profile_.id;
        snap.previousClose = static_cast<float>(previous);
        snap.open = bar.open;
        snap.high = bar.high;
        snap.low = bar.low;
        snap.last = bar.close;
        snap.volume = bar.volume;
        snap.amount = bar.amount;
        history.session = points;
      } else {
        history.recentMinutes.push_back(std::move(points));
      }
    } else if (sums.weight > 0) {
      bar.open = static_cast<float>(roundToTick(previous * sums.open / sums.weight, kIndexTick));
      bar.high = static_cast<float>(roundToTick(previous * sums.high / sums.weight, kIndexTick));
      bar.low = static_cast<float>(roundToTick(previous * sums.low / sums.weight, kIndexTick));
      bar.close = static_cast<float>(roundToTick(previous * sums.close / sums.weight, kIndexTick));
    } else {
      // A day without weight stays flat at the previous level.
      bar.open = bar.high = bar.low = bar.close = static_cast<float>(previous);
    }
    history.daily.push_back(bar);
    // Each close is the next day's base, so the chain carries every day's move and rounding
    // forward.
    previous = bar.close;
  }
  return history;
}

}  // namespace ostrel::demo
