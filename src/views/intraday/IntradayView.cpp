/*
 * Paints the view by handing its model to paintIntraday.
 */
#include "views/intraday/IntradayView.h"

#include "views/intraday/IntradayRenderers.h"

namespace ostrel {

void IntradayView::paint(Canvas& canvas) const { paintIntraday(canvas, model_); }

}  // namespace ostrel
