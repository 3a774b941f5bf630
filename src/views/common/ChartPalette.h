#pragma once
// The one colour table of the charts and the formula drawing.
#include "gfx/Color.h"

namespace ostrel {

struct ChartPalette {
  Color frame{128, 0, 0};          // chart frames, dotted grid lines, label-box frames
  Color background{8, 8, 8};       // fill of every chart area
  Color rise{255, 60, 60};         // rising candles and values, the "$" ex-rights mark
  Color fallText{0, 200, 0};       // falling values in texts
  Color levelText{230, 230, 230};  // unchanged values in texts
  Color fall{0, 255, 255};         // falling candles, some info-box values
  Color text{230, 230, 230};       // titles, value labels, label-box texts
  Color label{255, 255, 255};      // grid value labels, info-box captions
  Color quoteLabel{230, 230, 230}; // the stock quote panel's labels, and every label after it (LabelColours)
  Color axisText{128, 128, 128};   // time-axis labels
  Color staleText{128, 128, 128};  // the date beside last known values that are not today's
  Color crossHair{255, 255, 255};  // cross-hair lines (XOR)
  Color rubberBand{255, 255, 0};   // zoom rectangle (XOR)
  Color volumeText{192, 192, 0};   // volume figures in the info box
  Color level{255, 255, 255};      // candles whose open equals their close
};

// The palette every chart draws with.
const ChartPalette& chartPalette();

}  // namespace ostrel
