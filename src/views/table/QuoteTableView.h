#pragma once
// The quote table: one row per stock of the chosen category with its latest quote. It
// owns the model and its input controller; the window that hosts it passes input through
// input(), resizes it and paints it, and answers the requests of QuoteTableHost.
#include "gfx/Canvas.h"
#include "views/table/QuoteTableController.h"
#include "views/table/QuoteTableModel.h"

namespace ostrel {

class QuoteTableView {
 public:
  QuoteTableView(const QuoteTableSource* source, QuoteTableHost* host) : model_(source), input_(model_, host) {}
  QuoteTableView(const QuoteTableView&) = delete;
  QuoteTableView& operator=(const QuoteTableView&) = delete;

  const QuoteTableModel& model() const { return model_; }
  QuoteTableController& input() { return input_; }
  void resize(Rect client) { input_.resize(client); }
  // Draws the model over the whole client rectangle; changes nothing.
  void paint(Canvas& canvas) const;

 private:
  QuoteTableModel model_;
  QuoteTableController input_;
};

}  // namespace ostrel
