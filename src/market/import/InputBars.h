#pragma once
// One stock's bars as read from the input, made ready to store: a time given twice keeps
// its last row, and intraday rows become five-minute bars on the session's grid.
#include <string>
#include <vector>

#include "market/import/ImportRows.h"

namespace ostrel {

struct RepeatedRow {
  InputBar earlier;  // the row left out
  InputBar later;    // the row kept
};

// Sorts the rows by time; of rows with the same time only the last in input order stays
// (rows compare by file, then line). Each row left out is told.
void keepLastOfEachTime(std::vector<InputBar>& rows, std::vector<RepeatedRow>& repeated);

struct RejectedRow {
  InputBar row;
  std::string reason;
};

// Five-minute bars from intraday rows sorted by time, one time each. A day whose times
// all end five-minute intervals holds five-minute bars, taken as they are (09:35 to 11:30
// and 13:05 to 15:00); any other day holds one-minute bars, which are summed into the
// five-minute bar whose interval they end in (up to 09:35 into 09:35, 13:00 into 13:05):
// open of the first, close of the last, the extreme high and low, volume and amount added.
void fiveMinuteBars(const std::vector<InputBar>& rows, std::vector<InputBar>& out, std::vector<RejectedRow>& rejected);

// The market-local day of a bar time, as days since 1970.
std::int64_t marketDayOf(std::int64_t time);

}  // namespace ostrel
