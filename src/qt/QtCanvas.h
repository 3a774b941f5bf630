#pragma once
// The raster Canvas: paints through a QPainter on a QImage or a widget. The painter
// belongs to the caller and must outlive the canvas; so must a cache handed in, which
// keeps fonts and text layouts from one paint to the next.
#include <QPainter>
#include <memory>
#include <vector>

#include "qt/QtCanvasCache.h"
#include "gfx/Canvas.h"

namespace ostrel {

class QtCanvas : public Canvas {
 public:
  // Caches for this canvas alone.
  explicit QtCanvas(QPainter& painter);
  QtCanvas(QPainter& painter, QtCanvasCache& cache);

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

 private:
  void setPen(const Pen& pen);
  void drawDottedLine(Point from, Point to, Color color);

  std::unique_ptr<QtCanvasCache> ownCache_;
  QPainter& painter_;
  QtCanvasCache& cache_;
  DrawOp op_ = DrawOp::Copy;
  std::vector<DrawOp> saved_;
};

}  // namespace ostrel
