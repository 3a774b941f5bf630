#pragma once
// Paints a computed formula into a chart area: the main chart (over the candles, on the
// view's price scale) or an indicator pane (its own scale and value grid). The pen colour
// carries over from line to line within a paint; a paint depends only on the formula's
// picture and the area, never on the paints before it.
#include <string>
#include <string_view>

#include "gfx/Canvas.h"
#include "gfx/Image.h"
#include "views/common/ChartPalette.h"
#include "views/kline/FormulaPicture.h"

namespace ostrel {

enum class DrawStyle {
  Plain = 0,
  PointDot = 1,
  CircleDot = 2,
  CrossDot = 3,
  Stick = 4,
  ColorStick = 5,
  VolStick = 6,
  LineStick = 7,
};

// The pen state that a line's attributes ("COLORRED", "LINETHICK2", "NODRAW", "STICK")
// change; magenta until the first line takes a colour.
struct LinePen {
  Color color = Color::fromColorRef(0xFF00FF);
  int width = 1;
  DrawStyle style = DrawStyle::Plain;
  bool draw = true;
  int colourCount = 0;
};

// Applies one attribute to the pen.
void applyLineAttribute(std::u16string_view attribute, LinePen& pen);

// The colour of the default-colour counter: white, yellow, magenta, green, blue, cyan,
// red, then the previous colour kept.
Color defaultLineColour(int counter, Color previous);

struct FormulaDrawArea {
  Rect rect;
  int barPitch = 10;
  int cursorOffset = 0;  // the bar whose values the title shows, from the first visible
  int titleX = 0;        // where the title line starts
  double lowerBound = 0;  // main chart scale; a bound not above 0.0001 is ignored
  double upperBound = 0;
  bool mainChart = false;
  bool drawLines = true;  // false: only the grid (pane) and the name
  Color label = chartPalette().label;  // the pane grid's labels
};

class FormulaPainter {
 public:
  static constexpr int kTitleStrip = 20;

  // icons is the DRAWICON strip; without it icons are left out.
  explicit FormulaPainter(const Image* icons = nullptr) : icons_(icons) {}

  void draw(Canvas& canvas, const FormulaPicture& formula, const FormulaDrawArea& area);

  // Where the next title item would start after the last paint.
  int titleEnd() const { return titleX_; }
  const LinePen& pen() const { return pen_; }

 private:
  class Paint;
  const Image* icons_;
  LinePen pen_;
  int defaultCounter_ = 0;
  int titleX_ = 0;
};

}  // namespace ostrel
