/*
 * Maps chart period numbers 1..10 to their display names and to the series kind that holds their
 * bars. Both mappings follow the KPeriod numbering.
 */
#include "market/MarketTypes.h"

namespace ostrel {

std::string periodName(int period) {
  static const char* const kNames[] = {"五分钟线", "十分钟线", "十五分钟线", "三十分钟线", "六十分钟线",
                                       "日线",     "周线",     "月线",       "季线",       "年线"};
  // kNames holds ten names indexed by period - 1, and this range check keeps that index inside the
  // array.
  if (period < 1 || period > 10) return "未知";
  return kNames[period - 1];
}

SeriesKind seriesKindOfPeriod(int period) {
  switch (period) {
    case 1: return SeriesKind::Min5;
    case 2: return SeriesKind::Min10;
    case 3: return SeriesKind::Min15;
    case 4: return SeriesKind::Min30;
    case 5: return SeriesKind::Min60;
    case 7: return SeriesKind::Week;
    case 8: return SeriesKind::Month;
    case 9: return SeriesKind::Quarter;
    case 10: return SeriesKind::Year;
    // Period 6 and every value outside 1..10 land here, which is how out-of-range periods get
    // daily bars.
    default: return SeriesKind::Day;
  }
}

}  // namespace ostrel
