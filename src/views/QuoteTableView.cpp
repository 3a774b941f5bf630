/*
 * Paints the quote table by handing the view's model to paintQuoteTable.
 */
#include "views/QuoteTableView.h"

#include "views/QuoteTableRenderers.h"

namespace ostrel {

void QuoteTableView::paint(Canvas& canvas) const { paintQuoteTable(canvas, model_); }

}  // namespace ostrel
