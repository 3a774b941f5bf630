#pragma once
// The parts of the quote table, each drawn from a const model. paintQuoteTable draws them
// all over the whole client rectangle.
#include "gfx/Canvas.h"
#include "views/table/QuoteTableModel.h"

namespace ostrel {

inline constexpr Font kQuoteCellFont{FontFace::Song, 14, kFontWeightNormal};
inline constexpr Font kQuoteNameFont{FontFace::Song, 16, kFontWeightNormal};
inline constexpr Font kQuoteHeaderFont{FontFace::Song, 14, kFontWeightNormal};

// The sorted column's header carries one of these after its text.
inline constexpr const char* kSortDownMark = "↓";
inline constexpr const char* kSortUpMark = "↑";

void paintQuoteTable(Canvas& canvas, const QuoteTableModel& model);
// The column titles over the rows, the sorted column's marked with its direction.
void drawQuoteTableHeader(Canvas& canvas, const QuoteTableModel& model);
// The visible rows whose cells are formatted, the selected one highlighted.
void drawQuoteRows(Canvas& canvas, const QuoteTableModel& model);

}  // namespace ostrel
