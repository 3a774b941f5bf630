#pragma once
// One intraday chart: the price, average and volume lines of a stock's day with its
// sub-chart, side column, info box and cross-hair, or one of its list pages. It owns the
// model and the input controller; the window that hosts it places it in a cell, passes
// input through input() and paints it.
#include "views/Canvas.h"
#include "views/RealTimeController.h"
#include "views/RealTimeModel.h"

namespace ostrel {

class RealTimeView {
 public:
  RealTimeView(RealTimeServices services, RealTimeHost* host) : input_(model_, std::move(services), host) {}
  RealTimeView(const RealTimeView&) = delete;
  RealTimeView& operator=(const RealTimeView&) = delete;

  const RealTimeModel& model() const { return model_; }
  RealTimeController& input() { return input_; }
  void resize(Rect cell) { input_.resize(cell); }
  // Draws the model over its whole cell; changes nothing.
  void paint(Canvas& canvas) const;

 private:
  RealTimeModel model_;
  RealTimeController input_;
};

}  // namespace ostrel
