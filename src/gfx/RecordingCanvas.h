#pragma once
// A Canvas that paints nothing and keeps every call with its arguments, for tests of the
// drawing logic. Text is measured by a fixed rule so that layouts are reproducible: an
// ASCII character is half the font height wide, any other character the full height, and
// a line is the font height tall.
#include <string>
#include <vector>

#include "gfx/Canvas.h"

namespace ostrel {

struct CanvasCall {
  enum class Kind { FillRect, FrameRect, Line, Polyline, Ellipse, FillEllipse, Pie, Text, Image, SetDrawOp, ClipTo, Save, Restore };

  Kind kind = Kind::FillRect;
  DrawOp op = DrawOp::Copy;  // the draw op in force when the call was made
  Rect rect;                 // fill/frame rect, ellipse or pie bounds, text box, image destination, clip
  std::vector<Point> points; // line end points or polyline vertices
  Color color;               // fill or text colour; the pen colour for pen verbs
  Pen pen;
  Font font;
  TextAlign align;
  std::string text;
  double startDegrees = 0;
  double sweepDegrees = 0;
  const Image* image = nullptr;
  Rect source;
  int alpha = 255;

  // One line such as "fillRect (0,0)-(10,10) #080808" for failure messages.
  std::string describe() const;
};

class RecordingCanvas : public Canvas {
 public:
  void fillRect(Rect rect, Color color) override;
  void frameRect(Rect rect, Color color) override;
  void drawLine(Point from, Point to, const Pen& pen) override;
  void drawPolyline(std::span<const Point> points, const Pen& pen) override;
  void drawEllipse(Rect bounds, const Pen& pen) override;
  void fillEllipse(Rect bounds, Color color) override;
  void fillPie(Rect bounds, double startDegrees, double sweepDegrees, Color color) override;
  void drawText(Rect box, std::string_view text, const Font& font, Color color, TextAlign align = {}) override;
  using Canvas::drawText;
  Size measureText(std::string_view text, const Font& font, int wrapWidth = 0) override;
  void drawImage(const Image& image, Rect source, Point dest, int constantAlpha = 255) override;
  void setDrawOp(DrawOp op) override;
  DrawOp drawOp() const override { return op_; }
  void clipTo(Rect rect) override;
  void save() override;
  void restore() override;

  const std::vector<CanvasCall>& calls() const { return calls_; }
  std::vector<CanvasCall> callsOf(CanvasCall::Kind kind) const;
  // Every call described, one per line.
  std::string describe() const;
  void clear() { calls_.clear(); }

 private:
  CanvasCall& record(CanvasCall::Kind kind);

  std::vector<CanvasCall> calls_;
  DrawOp op_ = DrawOp::Copy;
  std::vector<DrawOp> saved_;
};

}  // namespace ostrel
