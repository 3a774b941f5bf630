/*
 * Draws on a QPainter with exact pixels: no smoothing, straight one-pixel lines and frames drawn
 * as fills, and dotted lines drawn as pixel sets or blits of cached strips. A QtCanvasCache holds
 * the dotted strips, fonts and shaped text layouts; a canvas owns one or shares one passed in. The
 * draw op picks source-over or XOR composition, and save and restore keep it in step with the
 * painter's state stack.
 */
#include "qt/QtCanvas.h"

#include <QImage>
#include <QPolygon>
#include <cstdlib>


namespace ostrel {
namespace {

QColor qtColor(Color c) { return QColor(c.r, c.g, c.b); }

QRect qtRect(Rect r) { return QRect(r.left, r.top, r.width(), r.height()); }

// The pixels of a one-pixel line from a to b, both ends included, every other one kept:
// a dotted line whose pattern does not depend on the painter's dash handling.
QPolygon dottedPixels(Point a, Point b) {
  QPolygon pixels;
  // Bresenham's walk: error tracks the distance from the ideal line and decides whether x, y or
  // both step at each pixel.
  int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int error = dx + dy;
  int x = a.x, y = a.y;
  for (int index = 0;; ++index) {
    // Only even steps are kept: from (0,0) to (4,2) the walk visits five pixels and keeps (0,0),
    // (2,1) and (4,2).
    if (index % 2 == 0) pixels << QPoint(x, y);
    if (x == b.x && y == b.y) break;
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
  return pixels;
}

// Exact pixels: no smoothing anywhere, plain source-over painting.
void preparePainter(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace

// The cache here lives only as long as this canvas, so its strips and layouts are made again for
// each such canvas.
QtCanvas::QtCanvas(QPainter& painter)
    : ownCache_(std::make_unique<QtCanvasCache>()), painter_(painter), cache_(*ownCache_) {
  preparePainter(painter_);
}

QtCanvas::QtCanvas(QPainter& painter, QtCanvasCache& cache) : painter_(painter), cache_(cache) {
  preparePainter(painter_);
}

void QtCanvas::setPen(const Pen& pen) {
  // Thin pens use square caps and miter joins, wider ones round caps and joins; the brush is
  // cleared so later outlines are not filled.
  if (pen.width <= 1) {
    QPen qpen(qtColor(pen.color), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter_.setPen(qpen);
  } else {
    painter_.setPen(QPen(qtColor(pen.color), pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  painter_.setBrush(Qt::NoBrush);
}

void QtCanvas::fillRect(Rect rect, Color color) {
  if (rect.isEmpty()) return;
  painter_.fillRect(qtRect(rect), qtColor(color));
}

void QtCanvas::frameRect(Rect rect, Color color) {
  if (rect.isEmpty()) return;
  // Four disjoint strips, so that an XOR frame touches every border pixel exactly once.
  fillRect({rect.left, rect.top, rect.right, rect.top + 1}, color);
  // e.g. a rect two pixels high gets only top and bottom strips; side strips appear from height
  // three, and a one-pixel-wide rect gets only the left one.
  if (rect.height() > 1) fillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
  if (rect.height() > 2) {
    fillRect({rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1}, color);
    if (rect.width() > 1) fillRect({rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1}, color);
  }
}

void QtCanvas::drawLine(Point from, Point to, const Pen& pen) {
  if (pen.style == LineStyle::Dotted) {
    drawDottedLine(from, to, pen.color);
    return;
  }
  if (pen.width <= 1 && (from.x == to.x || from.y == to.y)) {
    // Straight one-pixel lines are the bulk of chart drawing: exact and fast as fills.
    fillRect({std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1, std::max(from.y, to.y) + 1},
             pen.color);
    return;
  }
  setPen(pen);
  painter_.drawLine(from.x, from.y, to.x, to.y);
}

void QtCanvas::drawDottedLine(Point from, Point to, Color color) {
  if (from.x != to.x && from.y != to.y) {
    painter_.setPen(QPen(qtColor(color), 1));
    painter_.drawPoints(dottedPixels(from, to));
    return;
  }
  // Straight dotted lines, the grid lines of every chart, are one blit of a dotted strip:
  // its transparent pixels leave the surface alone under either draw op. The strip starts
  // one pixel in when that puts a lit pixel on from.
  bool horizontal = from.y == to.y;
  int start = horizontal ? std::min(from.x, to.x) : std::min(from.y, to.y);
  int length = (horizontal ? std::abs(to.x - from.x) : std::abs(to.y - from.y)) + 1;
  // e.g. from.x 11, to.x 4: start 4, length 8, phase 1; the source rect begins at strip pixel 1
  // and from falls on strip pixel 8, the same parity as strip pixel 0.
  int phase = ((horizontal ? from.x : from.y) - start) % 2;
  // The strip is requested one pixel longer when phase is 1, so the shifted source rect still fits
  // inside it.
  const QImage& strip = cache_.dottedStrip(color, horizontal, length + phase);
  if (horizontal) painter_.drawImage(QPoint(start, from.y), strip, QRect(phase, 0, length, 1));
  else painter_.drawImage(QPoint(from.x, start), strip, QRect(0, phase, 1, length));
}

void QtCanvas::drawPolyline(std::span<const Point> points, const Pen& pen) {
  if (points.empty()) return;
  if (pen.style == LineStyle::Dotted) {
    // Dotted polylines go segment by segment through drawLine, so a one-point polyline draws
    // nothing on this path.
    for (size_t i = 1; i < points.size(); ++i) drawLine(points[i - 1], points[i], pen);
    return;
  }
  QPolygon polygon;
  polygon.reserve(static_cast<int>(points.size()));
  for (Point p : points) polygon << QPoint(p.x, p.y);
  setPen(pen);
  painter_.drawPolyline(polygon);
}

void QtCanvas::drawEllipse(Rect bounds, const Pen& pen) {
  if (bounds.isEmpty()) return;
  setPen(pen);
  // A one-pixel QPainter outline covers one pixel past a rect's width and height, so the rect is
  // shrunk to keep it within bounds; fillEllipse uses bounds as they are.
  painter_.drawEllipse(QRect(bounds.left, bounds.top, bounds.width() - 1, bounds.height() - 1));
}

void QtCanvas::fillEllipse(Rect bounds, Color color) {
  if (bounds.isEmpty()) return;
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(qtColor(color));
  painter_.drawEllipse(qtRect(bounds));
}

void QtCanvas::fillPie(Rect bounds, double startDegrees, double sweepDegrees, Color color) {
  if (bounds.isEmpty()) return;
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(qtColor(color));
  // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
  painter_.drawPie(qtRect(bounds), qRound(startDegrees * 16), qRound(sweepDegrees * 16));
}

Size QtCanvas::measureText(std::string_view text, const Font& font, int wrapWidth) {
  if (wrapWidth <= 0) return cache_.layout(text, font).size;
  const QtCanvasCache::CachedFont& cached = cache_.font(font);
  QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The box is 1<<20 (1048576) pixels tall, so height never limits the wrap and the bounding rect
  // gives the wrapped size.
  QRect bounds = cached.metrics.boundingRect(QRect(0, 0, wrapWidth, 1 << 20), Qt::TextWordWrap, string);
  return {bounds.width(), bounds.height()};
}

void QtCanvas::drawText(Rect box, std::string_view text, const Font& font, Color color, TextAlign align) {
  if (text.empty()) return;
  painter_.setPen(qtColor(color));
  // Wrapped text is laid out by the painter on every call rather than cached, and TextDontClip
  // lets it run past box.
  if (align.wordWrap) {
    const QtCanvasCache::CachedFont& cached = cache_.font(font);
    QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    painter_.setFont(cached.qfont);
    int flags = Qt::TextWordWrap | Qt::TextDontClip;
    flags |= align.horizontal == HAlign::Left ? Qt::AlignLeft : align.horizontal == HAlign::Center ? Qt::AlignHCenter : Qt::AlignRight;
    flags |= align.vertical == VAlign::Top ? Qt::AlignTop : align.vertical == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom;
    painter_.drawText(qtRect(box), flags, string);
    return;
  }
  // Repeated labels are shaped once; their glyphs land where QPainter::drawText puts them.
  const QtCanvasCache::TextLayout& layout = cache_.layout(text, font);
  // The layout's measured size is placed in box by the alignment, then shifted by the layout's own
  // origin offset.
  Point topLeft = alignTextBox(box, layout.size, align);
  QPointF origin = QPointF(topLeft.x, topLeft.y) + layout.origin;
  for (const QGlyphRun& run : layout.glyphs) painter_.drawGlyphRun(origin, run);
}

void QtCanvas::drawImage(const Image& image, Rect source, Point dest, int constantAlpha) {
  // Source is clipped to the image first and dest moves by the amount clipped off: source.left -3
  // with dest.x 10 draws image column 0 at x 13.
  Rect bounds = source.intersected({0, 0, image.width(), image.height()});
  if (bounds.isEmpty() || constantAlpha <= 0) return;
  // Wraps the pixels without copying; the layouts are the same.
  QImage wrapped(reinterpret_cast<const uchar*>(image.data()), image.width(), image.height(), image.width() * 4,
                 QImage::Format_ARGB32_Premultiplied);
  QPainter::CompositionMode mode = painter_.compositionMode();
  // Images always compose source-over at constantAlpha capped at 255; the caller's mode and
  // opacity are put back afterwards, so an XOR op never applies to images.
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  qreal opacity = painter_.opacity();
  painter_.setOpacity(std::min(constantAlpha, 255) / 255.0);
  painter_.drawImage(QPoint(dest.x + bounds.left - source.left, dest.y + bounds.top - source.top), wrapped,
                     qtRect(bounds));
  painter_.setOpacity(opacity);
  painter_.setCompositionMode(mode);
}

void QtCanvas::setDrawOp(DrawOp op) {
  // op_ is kept beside the painter's mode so that save and restore can bring it back.
  op_ = op;
  painter_.setCompositionMode(op == DrawOp::Xor ? QPainter::RasterOp_SourceXorDestination
                                                : QPainter::CompositionMode_SourceOver);
}

// Intersects with any clip already set, so clips only narrow until a restore.
void QtCanvas::clipTo(Rect rect) { painter_.setClipRect(qtRect(rect), Qt::IntersectClip); }

void QtCanvas::save() {
  saved_.push_back(op_);
  painter_.save();
}

void QtCanvas::restore() {
  // An unmatched restore does nothing, leaving the painter's own stack untouched as well.
  if (saved_.empty()) return;
  op_ = saved_.back();
  saved_.pop_back();
  painter_.restore();
}

}  // namespace ostrel
