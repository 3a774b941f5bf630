#pragma once
// The K-line chart: candles of one stock and period with the main-chart formula over
// them, indicator panes below, the time axis, the info box and the cross-hair. It owns
// the model and its input controller; the window that hosts it passes input through
// input(), resizes it and paints it, and answers the requests of KLineHost.
#include "gfx/Canvas.h"
#include "views/kline/KLineController.h"
#include "views/kline/KLineModel.h"

namespace ostrel {

class KLineView {
 public:
  // Reads the pane configuration, builds the panes and shows the current stock.
  KLineView(KLineServices services, KLineHost* host);
  // Writes the pane configuration.
  ~KLineView();
  KLineView(const KLineView&) = delete;
  KLineView& operator=(const KLineView&) = delete;

  const KLineModel& model() const { return model_; }
  KLineController& input() { return input_; }
  // The client rectangle, without the tab bars below it.
  void resize(Rect client) { input_.resize(client); }
  // Draws the model over the whole client rectangle; changes nothing.
  void paint(Canvas& canvas) const;

 private:
  void writeConfig() const;

  KLineModel model_;
  KLineController input_;  // after the model it drives
};

}  // namespace ostrel
