#pragma once
// One intraday chart: the price, average and volume lines of a stock's day with its
// sub-chart, side column, info box and cross-hair, or one of its list pages. It owns the
// model and the input controller; the window that hosts it places it in a cell, passes
// input through input() and paints it.
#include "gfx/Canvas.h"
#include "views/intraday/IntradayController.h"
#include "views/intraday/IntradayModel.h"

namespace ostrel {

class IntradayView {
 public:
  IntradayView(IntradayServices services, IntradayHost* host) : input_(model_, std::move(services), host) {}
  IntradayView(const IntradayView&) = delete;
  IntradayView& operator=(const IntradayView&) = delete;

  const IntradayModel& model() const { return model_; }
  IntradayController& input() { return input_; }
  void resize(Rect cell) { input_.resize(cell); }
  // Draws the model over its whole cell; changes nothing.
  void paint(Canvas& canvas) const;

 private:
  IntradayModel model_;
  IntradayController input_;
};

}  // namespace ostrel
