#pragma once
// The drawing interface of every view: a flat list of verbs over small value types. A
// view computes rectangles and colours and calls these; the raster canvas paints pixels,
// the recording canvas keeps the calls for tests.
//
// Lines include both end points. Text is drawn with a transparent background and is not
// clipped to its box: the box only places it. The draw op applies to every verb that
// paints after it is set; Xor combines the colour with the surface so that drawing the
// same thing twice restores the surface.
#include <span>
#include <string_view>

#include "gfx/Color.h"
#include "gfx/Font.h"
#include "gfx/Geometry.h"
#include "gfx/Image.h"

namespace ostrel {

enum class DrawOp { Copy, Xor };

enum class LineStyle {
  Solid,
  Dotted,  // every other pixel lit, starting with the first
};

struct Pen {
  Color color;
  int width = 1;
  LineStyle style = LineStyle::Solid;
  friend bool operator==(const Pen&, const Pen&) = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextAlign {
  HAlign horizontal = HAlign::Left;
  VAlign vertical = VAlign::Top;
  bool wordWrap = false;  // break lines to the box width; otherwise one line
  friend bool operator==(const TextAlign&, const TextAlign&) = default;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual void fillRect(Rect rect, Color color) = 0;
  // One-pixel outline on the rectangle's border pixels.
  virtual void frameRect(Rect rect, Color color) = 0;
  virtual void drawLine(Point from, Point to, const Pen& pen) = 0;
  virtual void drawPolyline(std::span<const Point> points, const Pen& pen) = 0;
  // The ellipse inscribed in the rectangle: outlined with the pen, or filled without outline.
  virtual void drawEllipse(Rect bounds, const Pen& pen) = 0;
  virtual void fillEllipse(Rect bounds, Color color) = 0;
  // A slice of the ellipse in bounds, from startDegrees (0 = three o'clock) sweeping
  // counter-clockwise, filled without outline.
  virtual void fillPie(Rect bounds, double startDegrees, double sweepDegrees, Color color) = 0;

  // UTF-8 text placed in box by align.
  virtual void drawText(Rect box, std::string_view text, const Font& font, Color color,
                        TextAlign align = {}) = 0;
  // The size the text takes; with wrapWidth > 0, word-wrapped to that width.
  virtual Size measureText(std::string_view text, const Font& font, int wrapWidth = 0) = 0;

  // Blends the source rectangle of the image at dest with its per-pixel alpha, scaled by
  // the constant alpha.
  virtual void drawImage(const Image& image, Rect source, Point dest, int constantAlpha = 255) = 0;

  virtual void setDrawOp(DrawOp op) = 0;
  virtual DrawOp drawOp() const = 0;
  // Narrows the clip region to its intersection with rect.
  virtual void clipTo(Rect rect) = 0;
  // Saves and restores the draw op and the clip region.
  virtual void save() = 0;
  virtual void restore() = 0;

  // Convenience: text whose top-left corner is at p.
  void drawText(Point p, std::string_view text, const Font& font, Color color);
};

// Restores the canvas state saved at construction when it goes out of scope.
class CanvasStateSaver {
 public:
  explicit CanvasStateSaver(Canvas& canvas) : canvas_(canvas) { canvas_.save(); }
  ~CanvasStateSaver() { canvas_.restore(); }
  CanvasStateSaver(const CanvasStateSaver&) = delete;
  CanvasStateSaver& operator=(const CanvasStateSaver&) = delete;

 private:
  Canvas& canvas_;
};

// Where text of the given size starts (its top-left corner) inside box.
Point alignTextBox(Rect box, Size text, TextAlign align);

}  // namespace ostrel
