/*
 * Computes ex-rights price factors and applies them to bar series in either direction.
 * adjustmentFactor folds one event's cash dividend, bonus shares and rights issue into a factor
 * against the previous close. adjustBackward walks the bars from oldest to newest and divides
 * later prices by the accumulated product. adjustForward walks from newest to oldest and
 * multiplies earlier prices. Both also treat large downward opening gaps after gap.startDate as
 * events. Events are consumed by position in date order, so they must be sorted ascending.
 */
#include "market/PriceAdjustment.h"

#include <cmath>

#include "market/MarketTime.h"

namespace ostrel {
namespace {

bool present(float value) { return value > kPresentThreshold; }

KBar scaled(const KBar& bar, float priceFactor) {
  return KBar{bar.time,
              bar.open * priceFactor,
              bar.high * priceFactor,
              bar.low * priceFactor,
              bar.close * priceFactor,
              bar.volume / priceFactor,
              bar.amount};
}

}  // namespace

float adjustmentFactor(float previousClose, const ExRightsRecord& event) {
  const float p = previousClose;
  if (p < kPresentThreshold || event.date <= 0) return 1.0f;
  float c = 1.0f;
  // Example: close 10, cash 0.5 and bonus 0.1 give c = 0.95 / 1.1 ≈ 0.8636. A rights issue of 0.2
  // shares at 8 then multiplies that by (10 + 1.6) / 1.2 / 10 ≈ 0.9667.
  if (present(event.cashDividend) && event.cashDividend < p) c = 1.0f - event.cashDividend / p;
  if (present(event.bonusShares) && event.bonusShares < 100.0f) c = c / (1.0f + event.bonusShares);
  if (!present(event.rightsShares)) return c;
  return c * ((p + event.rightsShares * event.rightsPrice) / (1.0f + event.rightsShares)) / p;
}

std::vector<KBar> adjustBackward(const std::vector<KBar>& traded, const std::vector<ExRightsRecord>& events,
                                 const GapRule& gap) {
  std::vector<KBar> out;
  out.reserve(traded.size());
  float c = 1.0f;
  std::size_t k = 0;
  for (std::size_t j = 0; j < traded.size(); ++j) {
    const KBar& bar = traded[j];
    // At most one event is consumed per bar: the earliest event whose date this bar has reached.
    if (k < events.size() && dateKey(bar.time) >= dateKey(events[k].date)) {
      if (j > 0) c *= adjustmentFactor(traded[j - 1].close, events[k]);
      ++k;  // consumed also by the first bar, without a factor
    } else if (bar.time >= gap.startDate && j > 0) {
      const float p = traded[j - 1].close;
      const float o = bar.open;
      // A gap counts only when the open is below the previous close by more than gap.fraction. For
      // example, close 10 and open 8.5 with fraction 0.1 multiplies c by 0.85.
      if (p > kPresentThreshold && p > o && std::fabs(o / p - 1.0f) > gap.fraction) c *= o / p;
    }
    // Dividing prices by C is scaling them by 1 / C.
    out.push_back(KBar{bar.time, bar.open / c, bar.high / c, bar.low / c, bar.close / c, bar.volume * c, bar.amount});
  }
  return out;
}

std::vector<KBar> adjustForward(const std::vector<KBar>& traded, const std::vector<ExRightsRecord>& events,
                                const GapRule& gap) {
  std::vector<KBar> out(traded.size());
  float f = 1.0f;
  std::ptrdiff_t k = static_cast<std::ptrdiff_t>(events.size()) - 1;
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(traded.size()) - 1; i >= 0; --i) {
    const KBar& bar = traded[static_cast<std::size_t>(i)];
    const bool last = i == static_cast<std::ptrdiff_t>(traded.size()) - 1;
    // Walking backward, the first bar found dated before the latest unconsumed event is the last
    // bar before that event. Its close is therefore the previous close for the event's factor.
    if (k >= 0 && dateKey(bar.time) < dateKey(events[static_cast<std::size_t>(k)].date)) {
      // The newest bar never takes a factor, which keeps it as traded; its event is still
      // consumed.
      if (!last) f *= adjustmentFactor(bar.close, events[static_cast<std::size_t>(k)]);
      --k;
    } else if (bar.time >= gap.startDate && !last) {
      const float n = traded[static_cast<std::size_t>(i) + 1].open;
      const float p = bar.close;
      // This gap test looks forward, comparing the bar's close with the next bar's open.
      if (n > kPresentThreshold && n < p && std::fabs(n / p - 1.0f) > gap.fraction) f *= n / p;
    }
    out[static_cast<std::size_t>(i)] = scaled(bar, f);
  }
  return out;
}

}  // namespace ostrel
