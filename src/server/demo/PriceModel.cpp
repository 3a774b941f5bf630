/*
 * Generates the price histories of the demo market. makeMarketFactors draws one market return
 * series with trend regimes and clustered volatility, an activity multiplier for each day, and one
 * return series per industry. generateStock combines these with the stock's own clustered shocks,
 * its planned ex-rights events and its price limits to build daily bars. For the last kRecentDays
 * days it also builds minute points and five-minute bars, and for the final day a tick session.
 * factors is indexed by day position, so it must be built with at least days.size() days.
 */
#include "server/demo/PriceModel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "market/MarketTime.h"
#include "market/PriceAdjustment.h"
#include "server/demo/DemoRandom.h"

namespace ostrel::demo {
namespace {

constexpr double kMarketVolatility = 0.012;
constexpr double kIndustryVolatility = 0.007;
constexpr double kGarchAlpha = 0.09;
constexpr double kGarchBeta = 0.89;
// 2^24 is 16,777,216, the largest integer range that a float holds exactly.
constexpr double kMaxLots = 15000000;  // keeps a day's volume exact in a 32-bit float
constexpr double kAmountPerLotYuan = 0.1;

// A volatility that clusters: today's variance follows yesterday's shock.
class Garch {
 public:
  // omega is chosen so that the long-run variance omega/(1-α-β) equals volatility². For example,
  // volatility 0.012 gives variance 0.000144 and omega 0.000144 × 0.02 = 2.88e-6.
  explicit Garch(double volatility)
      : omega_(volatility * volatility * (1 - kGarchAlpha - kGarchBeta)), variance_(volatility * volatility) {}
  // The shock is scaled by the variance before today's update, so a large z only widens the shocks
  // of later days.
  double shock(double z) {
    const double e = std::sqrt(variance_) * z;
    variance_ = omega_ + kGarchAlpha * e * e + kGarchBeta * variance_;
    return e;
  }
  double volatility() const { return std::sqrt(variance_); }

 private:
  double omega_;
  double variance_;
};

// Fat tails: now and then a shock several times the usual size.
double tailedNormal(DemoRandom& rng) { return rng.chance(0.03) ? rng.normal() * 2.5 : rng.normal(); }

// Trend phases of the market: bull runs, slides and sideways ranges.
double nextRegimeDrift(DemoRandom& rng) {
  // The regimes come with probabilities 20%, 20%, 30%, 18% and 12%, so the mean drift is slightly
  // positive: about 0.00024 per day.
  const double draw = rng.uniform();
  if (draw < 0.2) return 0.0022;
  if (draw < 0.4) return 0.0008;
  if (draw < 0.7) return 0.0;
  if (draw < 0.88) return -0.0008;
  return -0.0018;
}

// Bonus and rights are extra shares per share; cashYield is a fraction of the previous close. Zero
// means the part is absent.
struct PlannedEvent {
  double cashYield = 0;
  double bonus = 0;
  double rights = 0;
  double rightsDiscount = 0;
};

// Ex-dates: yearly dividends between late May and July, rights issues in the autumn.
std::map<std::size_t, PlannedEvent> planEvents(const StockProfile& stock, const std::vector<std::int64_t>& days,
                                               DemoRandom& rng) {
  // Keys are positions in days. days must be non-empty and ascending for the binary searches
  // below.
  std::map<std::size_t, PlannedEvent> plan;
  if (stock.board == Board::ThirdMarket) return plan;
  const int firstYear = marketTime(days.front()).tm_year + 1900;
  const int lastYear = marketTime(days.back()).tm_year + 1900;
  auto pickDay = [&](int year, int fromMonth, int fromDay, int toMonth, int toDay) -> std::size_t {
    const std::int64_t from = marketMidnight(year, fromMonth, fromDay);
    const std::int64_t to = marketMidnight(year, toMonth, toDay);
    // The search starts at the second day, so position 0 is never picked; that lets 0 mean "no
    // trading day in the window" below.
    const auto begin = std::lower_bound(days.begin() + 1, days.end(), from);
    const auto end = std::upper_bound(days.begin() + 1, days.end(), to);
    if (begin >= end) return 0;
    return static_cast<std::size_t>(begin - days.begin()) + static_cast<std::size_t>(rng.between(0, static_cast<int>(end - begin) - 1));
  };
  for (int year = firstYear; year <= lastYear; ++year) {
    // Each year, only untreated stocks get events: a dividend with 80% chance if earningsYield is
    // positive, bonus shares with 15%, and a rights issue with 4%. A dividend and a bonus share
    // one ex-date.
    const bool pays = stock.treatment == Treatment::None && stock.earningsYield > 0 && rng.chance(0.8);
    const bool bonus = stock.treatment == Treatment::None && rng.chance(0.15);
    if (pays || bonus) {
      if (const std::size_t day = pickDay(year, 5, 20, 7, 31)) {
        PlannedEvent& event = plan[day];
        if (pays) event.cashYield = stock.earningsYield * stock.payoutRatio;
        // The bonus is 0.2 to 1.0 shares per share, in steps of 0.1.
        if (bonus) event.bonus = rng.between(2, 10) / 10.0;
      }
    }
    if (stock.treatment == Treatment::None && rng.chance(0.04)) {
      if (const std::size_t day = pickDay(year, 9, 1, 12, 15)) {
        // If the autumn pick lands on a day that already has an event, the rights are added to
        // that same event.
        PlannedEvent& event = plan[day];
        event.rights = rng.between(2, 3) / 10.0;
        event.rightsDiscount = rng.uniform(0.55, 0.8);
      }
    }
  }
  return plan;
}

ExRightsRecord makeEvent(const PlannedEvent& plan, std::int64_t day, double previousClose, double tick) {
  ExRightsRecord event{static_cast<std::int32_t>(day), 0, 0, 0, 0};
  event.bonusShares = static_cast<float>(plan.bonus);
  if (plan.cashYield > 0) {
    // For example, a previous close of 12.34 with a yield of 0.02 gives 0.2468, which rounds down
    // to 0.246.
    const double cash = std::floor(previousClose * plan.cashYield * 1000.0) / 1000.0;  // 派 per share, 0.001 steps
    // A dividend under 0.01, or of 20% or more of the close, is dropped, which can leave the event
    // empty.
    if (cash >= 0.01 && cash < previousClose * 0.2) event.cashDividend = static_cast<float>(cash);
  }
  if (plan.rights > 0) {
    event.rightsShares = static_cast<float>(plan.rights);
    event.rightsPrice = static_cast<float>(roundToTick(previousClose * plan.rightsDiscount, tick));
  }
  return event;
}

// rightsPrice is not looked at; an event with no amount above kPresentThreshold is not recorded
// and does not move the reference.
bool isEmpty(const ExRightsRecord& event) {
  return event.bonusShares <= kPresentThreshold && event.rightsShares <= kPresentThreshold &&
         event.cashDividend <= kPresentThreshold;
}

}  // namespace

double exRightsReference(double previousClose, const ExRightsRecord& event, double tick) {
  return roundToTick(previousClose * adjustmentFactor(static_cast<float>(previousClose), event), tick);
}

MarketFactors makeMarketFactors(std::size_t dayCount, std::uint64_t seed) {
  DemoRandom rng(seed, 2);
  MarketFactors factors;
  Garch market(kMarketVolatility);
  double drift = 0;
  int phaseLeft = 0;
  double level = 0;
  for (std::size_t d = 0; d < dayCount; ++d) {
    // phaseLeft starts at 0, so the first day draws a regime; each phase then lasts 30 to 130
    // days.
    if (phaseLeft-- <= 0) {
      drift = nextRegimeDrift(rng);
      phaseLeft = rng.between(30, 130);
    }
    // Pull back from runaway levels so that three years stay within a believable band.
    const double r = std::clamp(drift - 0.004 * level + market.shock(tailedNormal(rng)), -0.085, 0.085);
    level += r;
    factors.market.push_back(r);
    // This is the ratio of the volatility after today's shock to the base volatility, so it is
    // above 1 in turbulent spells.
    const double calmness = market.volatility() / kMarketVolatility;
    // For example, a ratio of 1 under the 0.0022 drift gives 1 + 0.264 = 1.264; the result is kept
    // within 0.4 to 3.
    factors.activity.push_back(std::clamp(std::pow(calmness, 0.8) * (1.0 + 120.0 * drift), 0.4, 3.0));
  }
  // The industry series are drawn after all market days, so the number of industries does not
  // change the market series.
  for (std::size_t i = 0; i < industryNames().size(); ++i) {
    Garch industry(kIndustryVolatility);
    std::vector<double> returns;
    returns.reserve(dayCount);
    for (std::size_t d = 0; d < dayCount; ++d) returns.push_back(industry.shock(rng.normal()));
    factors.industry.push_back(std::move(returns));
  }
  return factors;
}

SeriesHistory generateStock(const StockProfile& stock, const std::vector<std::int64_t>& days,
                            const MarketFactors& factors, std::uint64_t seed) {
  // Each stock has its own stream, so its history does not depend on which other stocks are
  // generated or in what order.
  DemoRandom rng(seed, 0x100000000ull + stock.id);
  SeriesHistory history;
  const auto plan = planEvents(stock, days, rng);
  const double tick = priceTick(stock);
  const double limit = priceLimit(stock);
  // At a 0.01 tick this is 1.00; below it, the daily pull gains an extra 0.02.
  const double minimumPrice = tick * 100;
  const auto& industry = factors.industry[static_cast<std::size_t>(stock.industry)];
  const double usualMove = std::sqrt(stock.beta * stock.beta * kMarketVolatility * kMarketVolatility +
                                     stock.volatility * stock.volatility);
  Garch own(stock.volatility);
  double close = roundToTick(stock.startPrice, tick);
  double floatShares = stock.floatShares;
  double anchor = std::log(close);  // drifts with the market; the price is pulled towards it
  double trend = 0;
  int trendLeft = 0;
  // Only the last kRecentDays days get intraday data, or every day when the history is shorter.
  const std::size_t recentFrom = days.size() > kRecentDays ? days.size() - kRecentDays : 0;

  history.daily.reserve(days.size());
  for (std::size_t d = 0; d < days.size(); ++d) {
    double reference = close;
    if (auto planned = plan.find(d); planned != plan.end()) {
      const ExRightsRecord event = makeEvent(planned->second, days[d], close, tick);
      if (!isEmpty(event)) {
        reference = exRightsReference(close, event, tick);
        floatShares *= 1.0 + event.bonusShares + event.rightsShares;
        // The anchor moves by the same log ratio as the ex-rights drop, so the pull does not try
        // to undo the adjustment.
        anchor += std::log(reference / close);
        history.events.push_back(event);
      }
    }
    const double up = roundToTick(reference * (1 + limit), tick);
    // The lower limit never falls below one tick. For example, a reference of 10.00 with limit 0.1
    // gives 11.00 and 9.00.
    const double down = std::max(roundToTick(reference * (1 - limit), tick), tick);

    if (trendLeft-- <= 0) {
      trend = rng.chance(0.5) ? 0.0 : rng.normal() * 0.003;
      trendLeft = rng.between(20, 90);
    }
    anchor += stock.beta * factors.market[d] + trend;
    // The pull closes 3% of the log gap between anchor and reference each day.
    const double pull = 0.03 * (anchor - std::log(reference)) + (reference < minimumPrice ? 0.02 : 0.0);
    const double marketPart = stock.beta * factors.market[d] + 0.8 * industry[d];
    const double change = marketPart + own.shock(tailedNormal(rng)) + pull;
    const double dayVolatility = std::max(own.volatility(), 0.004);

    KBar bar{static_cast<std::int32_t>(days[d]), 0, 0, 0, 0, 0, 0};
    // The open carries 30% of the day's move plus some noise; both open and close stay within the
    // limits.
    double o = std::clamp(roundToTick(reference * std::exp(0.3 * change + dayVolatility * 0.35 * rng.normal()), tick), down, up);
    double c = std::clamp(roundToTick(reference * std::exp(change), tick), down, up);
    // The high is at least max(o, c) and the low at most min(o, c), so the clamp bounds stay
    // ordered.
    double h = std::clamp(roundToTick(std::max(o, c) * std::exp(std::fabs(rng.normal()) * dayVolatility * 0.6), tick), std::max(o, c), up);
    double l = std::clamp(roundToTick(std::min(o, c) * std::exp(-std::fabs(rng.normal()) * dayVolatility * 0.6), tick), down, std::min(o, c));
    // For example, a 2% move with a usualMove of 0.02 gives 1 + 3 = 4 times the normal volume.
    double volumeFactor = 1.0 + 3.0 * std::fabs(c / reference - 1.0) / usualMove;
    // A move beyond 1.4 times the limit becomes, half the time, a bar locked at the limit with 15%
    // of the volume.
    if (change > limit * 1.4 && rng.chance(0.5)) {  // opened at the limit and never left it
      o = h = l = c = up;
      volumeFactor = 0.15;
    } else if (change < -limit * 1.4 && rng.chance(0.5)) {
      o = h = l = c = down;
      volumeFactor = 0.15;
    }
    const double lots = std::clamp(std::round(floatShares * 100.0 * stock.turnover * factors.activity[d] *
                                              volumeFactor * rng.logNormal(1.0, 0.3)),
                                   100.0, kMaxLots);
    bar.open = static_cast<float>(o);
    bar.high = static_cast<float>(h);
    bar.low = static_cast<float>(l);
    bar.close = static_cast<float>(c);
    bar.volume = static_cast<float>(lots);
    // For example, 1000 lots at an average price of 10.00 give 1000 × 10 × 0.1 = 1000.
    bar.amount = static_cast<float>(std::round(lots * (o + h + l + c) / 4.0 * kAmountPerLotYuan));

    if (d >= recentFrom) {
      DayShape shape{days[d], o, h, l, c, reference, lots, tick, up, down};
      // The day seed is drawn only for recent days, so the random draws of later days depend on
      // kRecentDays.
      const std::uint64_t daySeed = rng.next();
      if (d + 1 < days.size()) {
        IntradayPoints points = minuteDay(shape, daySeed);
        double amount = 0;
        for (float a : points.amount) amount += a;
        // The daily amount becomes the sum of the minute amounts, so the daily bar agrees with its
        // five-minute bars.
        bar.amount = static_cast<float>(amount);
        const auto bars = fiveMinuteBars(days[d], points);
        history.min5.insert(history.min5.end(), bars.begin(), bars.end());
        history.recentMinutes.push_back(std::move(points));
      } else {
        TickDay session = tickDay(shape, stock.id, daySeed);
        // The last day takes the session's volume and amount, which can exceed the planned lots.
        bar.volume = static_cast<float>(session.volume);
        bar.amount = static_cast<float>(session.amount);
        const auto bars = fiveMinuteBars(days[d], session.grid);
        history.min5.insert(history.min5.end(), bars.begin(), bars.end());
        history.session = std::move(session.grid);
        history.ticks = std::move(session.ticks);
        history.snapshot = session.snapshot;
      }
    }
    history.daily.push_back(bar);
    history.reference.push_back(reference);
    // The weight is float shares times the reference price, so it changes with both price moves
    // and share events.
    history.weight.push_back(floatShares * reference);
    // The next day's reference starts from this close.
    close = c;
  }
  return history;
}

}  // namespace ostrel::demo
