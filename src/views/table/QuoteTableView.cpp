/*
 * Paints the view by passing its model to paintQuoteTable.
 */
#include "views/table/QuoteTableView.h"

#include "views/table/QuoteTableRenderers.h"

namespace ostrel {

void QuoteTableView::paint(Canvas& canvas) const { paintQuoteTable(canvas, model_); }

}  // namespace ostrel
