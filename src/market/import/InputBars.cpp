/*
 * Prepares one stock's intraday rows for storage. keepLastOfEachTime sorts the rows by time and
 * keeps, for each time, the row latest in input order, reporting each row it drops. fiveMinuteBars
 * then walks the sorted rows one market day at a time. If any row of a day is off the five-minute
 * grid, the whole day is treated as one-minute data and folded into session slots; otherwise each
 * row must itself end a slot. The rows must already be sorted with one row per time, because days
 * are found by adjacency and folding merges into out.back().
 */
#include "market/import/InputBars.h"

#include <algorithm>

#include "market/BarSlot.h"

namespace ostrel {
namespace {

constexpr int kFiveMinutes = 5;
constexpr int kFirstBarEnd = 9 * 60 + 35;
constexpr int kFirstAfternoonBarEnd = 13 * 60 + 5;

int minuteOfDay(std::int64_t time) {
  // Seconds since market-local midnight, turned into minutes; for example, a bar ending at 09:35
  // local gives 575.
  return static_cast<int>((marketSeconds(time) - marketDayOf(time) * kSecondsPerDay) / kSecondsPerMinute);
}

bool endsFiveMinuteBar(int minute) {
  return minute % kFiveMinutes == 0 && ((minute >= kFirstBarEnd && minute <= kMorningCloseMinute) ||
                                        (minute >= kFirstAfternoonBarEnd && minute <= kAfternoonCloseMinute));
}

// The end of the five-minute bar a one-minute bar ending at `minute` belongs to.
int slotOfMinute(int minute) {
  // The opening auction (from 09:15) and 09:31 to 09:35 all land in the 09:35 bar. 13:00 is a
  // multiple of five, so the rounding below would keep it as 13:00, which no slot ends at; it
  // joins 13:05 instead.
  if (minute <= kFirstBarEnd) return kFirstBarEnd;
  if (minute == kAfternoonOpenMinute) return kFirstAfternoonBarEnd;
  // Rounds up to the next multiple of five: 10:01 to 10:05 all give 10:05.
  return (minute + kFiveMinutes - 1) / kFiveMinutes * kFiveMinutes;
}

// A later file wins; within one file, a later line wins.
bool inputOrder(const InputBar& a, const InputBar& b) { return a.file != b.file ? a.file < b.file : a.line < b.line; }

}  // namespace

std::int64_t marketDayOf(std::int64_t time) { return marketUnits<kSecondsPerDay>(time); }

void keepLastOfEachTime(std::vector<InputBar>& rows, std::vector<RepeatedRow>& repeated) {
  // Equal times stay next to each other. The winner is chosen by inputOrder, not by position,
  // because rows from several batches can arrive in any order.
  std::stable_sort(rows.begin(), rows.end(), [](const InputBar& a, const InputBar& b) { return a.time < b.time; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (kept > 0 && rows[kept - 1].time == rows[i].time) {
      // Rows of one time may come from several batches of input; the latest read wins.
      InputBar& held = rows[kept - 1];
      if (inputOrder(held, rows[i])) {
        repeated.push_back({held, rows[i]});
        held = rows[i];
      } else {
        repeated.push_back({rows[i], held});
      }
      continue;
    }
    rows[kept++] = rows[i];
  }
  rows.resize(kept);
}

void fiveMinuteBars(const std::vector<InputBar>& rows, std::vector<InputBar>& out, std::vector<RejectedRow>& rejected) {
  for (std::size_t dayStart = 0; dayStart < rows.size();) {
    const std::int64_t day = marketDayOf(rows[dayStart].time);
    std::size_t dayEnd = dayStart;
    bool oneMinute = false;
    while (dayEnd < rows.size() && marketDayOf(rows[dayEnd].time) == day) {
      // A single row off the five-minute grid is enough to mark the whole day as one-minute data.
      oneMinute = oneMinute || minuteOfDay(rows[dayEnd].time) % kFiveMinutes != 0;
      ++dayEnd;
    }
    // day * kSecondsPerDay counts market-local seconds; subtracting the offset gives local
    // midnight as a stored time, so slot minutes can be added to it directly.
    const std::int64_t midnight = day * kSecondsPerDay - kMarketUtcOffset;
    for (std::size_t i = dayStart; i < dayEnd; ++i) {
      const InputBar& row = rows[i];
      const int minute = minuteOfDay(row.time);
      if (!oneMinute) {
        if (endsFiveMinuteBar(minute))
          out.push_back(row);
        else
          rejected.push_back({row, "no five-minute bar of the session (09:35-11:30, 13:05-15:00) ends at " +
                                       barTimeText(row.time, true).substr(11)});
        continue;
      }
      const auto slot = static_cast<std::int32_t>(midnight + slotOfMinute(minute) * kSecondsPerMinute);
      // Rows come in time order, so a row joins a slot only while that slot is the last bar
      // written. The first row sets the slot's open. Later rows widen high and low, set the close,
      // and add volume and amount. The bar takes the line and file of its last row.
      if (!out.empty() && out.back().time == slot) {
        InputBar& bar = out.back();
        bar.high = std::max(bar.high, row.high);
        bar.low = std::min(bar.low, row.low);
        bar.close = row.close;
        bar.volume += row.volume;
        bar.amount += row.amount;
        bar.line = row.line;
        bar.file = row.file;
      } else {
        InputBar bar = row;
        bar.time = slot;
        out.push_back(bar);
      }
    }
    dayStart = dayEnd;
  }
}

}  // namespace ostrel
