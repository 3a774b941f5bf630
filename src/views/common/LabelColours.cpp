/*
 * Keeps one session flag and derives each paint's pair of label colours from it.
 */
#include "views/common/LabelColours.h"

#include "views/common/ChartPalette.h"

namespace ostrel {

LabelColours QuoteLabelSession::nextPaint(bool showsStockQuote) {
  const ChartPalette& palette = chartPalette();
  LabelColours colours;
  // beforeQuote is taken before the flag is set, so the first paint with a quote keeps white
  // labels ahead of its panel.
  colours.beforeQuote = softened_ ? palette.quoteLabel : palette.label;
  softened_ = softened_ || showsStockQuote;
  colours.fromQuote = softened_ ? palette.quoteLabel : palette.label;
  return colours;
}

}  // namespace ostrel
