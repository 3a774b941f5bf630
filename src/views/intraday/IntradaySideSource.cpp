/*
 * Answers the side panels' quote and volume-ratio questions from the day the chart holds.
 */
#include "views/intraday/IntradaySideSource.h"

namespace ostrel {

namespace {
constexpr int kVolumeRatioDays = 5;
}

QuoteObject IntradaySideSource::quote() {
  QuoteObject q;
  q.info.id = day_.id;
  q.info.marketLetters = marketLetters(day_.id);
  q.info.index = day_.index;
  q.info.code = codeText(day_.id);
  q.info.name = day_.name;
  // A quote-table fallback has a quote but no ticks, so it gives no snapshot.
  q.hasSnapshot = day_.hasQuote && !day_.ticks.empty();
  if (q.hasSnapshot) q.snapshot = day_.quote;
  q.finance = day_.finance;
  return q;
}

std::optional<float> IntradaySideSource::volumeRatio() {
  return ostrel::volumeRatio(day_.quote, day_.dailyBars, kVolumeRatioDays);
}

}  // namespace ostrel
