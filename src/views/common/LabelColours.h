#pragma once
// The colour of the charts' value labels. It starts as the palette's label white; the stock
// quote panel draws in a softer white, and once a session has shown one, every chart's
// labels stay in that softer white. The controllers keep the session's state and hand each
// update the colours of the paint it prepares.
#include "gfx/Color.h"

namespace ostrel {

// The label colours of one paint: before its own quote panel, and from the panel on.
struct LabelColours {
  Color beforeQuote;
  Color fromQuote;
  friend bool operator==(const LabelColours&, const LabelColours&) = default;
};

class QuoteLabelSession {
 public:
  // The colours of the next paint of a chart, whose side column shows a stock's quote panel
  // or not; showing one softens the labels of every paint after it.
  LabelColours nextPaint(bool showsStockQuote);

 private:
  bool softened_ = false;
};

}  // namespace ostrel
