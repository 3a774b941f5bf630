/*
 * Paints the intraday chart by handing the view's model to paintRealTime.
 */
#include "views/RealTimeView.h"

#include "views/RealTimeRenderers.h"

namespace ostrel {

void RealTimeView::paint(Canvas& canvas) const { paintRealTime(canvas, model_); }

}  // namespace ostrel
