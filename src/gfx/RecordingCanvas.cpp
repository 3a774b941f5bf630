/*
 * Records each Canvas verb as a CanvasCall that keeps its arguments and the draw op in force, and
 * renders the record as text for failure messages. record appends the entry and stamps the current
 * op, and each verb then fills in only the fields its kind uses. setDrawOp, save and restore
 * change the op before recording, so later calls carry it, while clipTo is only recorded.
 * measureText applies the fixed width rule so layouts in tests come out the same every run.
 */
#include "gfx/RecordingCanvas.h"

#include <algorithm>
#include <cstdio>

namespace ostrel {
namespace {

// Widths of the UTF-8 characters of text by the recording rule.
std::vector<int> characterWidths(std::string_view text, int height) {
  std::vector<int> widths;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte decides the length: below 0x80 one byte, 0xC0 to 0xDF two, 0xE0 to 0xEF three,
    // 0xF0 and up four. A stray continuation byte counts as a one-byte character.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // With height 12, an ASCII letter is 6 wide and any other character 12. Odd heights truncate,
    // so height 13 gives ASCII letters 6.
    widths.push_back(lead < 0x80 ? height / 2 : height);
    i += length;
  }
  return widths;
}

const char* kindName(CanvasCall::Kind kind) {
  // The switch covers every Kind, so the trailing "?" is reached only for a value outside the
  // enum.
  switch (kind) {
    case CanvasCall::Kind::FillRect: return "fillRect";
    case CanvasCall::Kind::FrameRect: return "frameRect";
    case CanvasCall::Kind::Line: return "line";
    case CanvasCall::Kind::Polyline: return "polyline";
    case CanvasCall::Kind::Ellipse: return "ellipse";
    case CanvasCall::Kind::FillEllipse: return "fillEllipse";
    case CanvasCall::Kind::Pie: return "pie";
    case CanvasCall::Kind::Text: return "text";
    case CanvasCall::Kind::Image: return "image";
    case CanvasCall::Kind::SetDrawOp: return "setDrawOp";
    case CanvasCall::Kind::ClipTo: return "clipTo";
    case CanvasCall::Kind::Save: return "save";
    case CanvasCall::Kind::Restore: return "restore";
  }
  return "?";
}

std::string rectText(Rect r) {
  char buffer[64];
  // Prints the corners as stored, with right and bottom one past the last pixel, for example
  // (0,0)-(10,10).
  std::snprintf(buffer, sizeof buffer, "(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
  return buffer;
}

std::string colorText(Color c) {
  char buffer[16];
  // Uses the 0xRRGGBB form from rgb(), so red, green and blue of 8 each print as #080808.
  std::snprintf(buffer, sizeof buffer, "#%06X", c.rgb());
  return buffer;
}

}  // namespace

// Starts with the kind name and marks calls made under Xor, then appends only the fields that kind
// fills in. Pen verbs print the pen colour and width, and lines add "dotted".
std::string CanvasCall::describe() const {
  std::string out = kindName(kind);
  if (op == DrawOp::Xor) out += " xor";
  switch (kind) {
    case Kind::FillRect:
    case Kind::FrameRect:
    case Kind::FillEllipse:
    case Kind::Pie:
      out += " " + rectText(rect) + " " + colorText(color);
      break;
    case Kind::Ellipse:
      out += " " + rectText(rect) + " " + colorText(pen.color) + " w" + std::to_string(pen.width);
      break;
    case Kind::Line:
    case Kind::Polyline:
      for (Point p : points) out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
      out += " " + colorText(pen.color) + " w" + std::to_string(pen.width);
      if (pen.style == LineStyle::Dotted) out += " dotted";
      break;
    case Kind::Text:
      out += " " + rectText(rect) + " \"" + text + "\" " + fontFaceName(font.face) + " " +
             std::to_string(font.height) + " " + colorText(color);
      break;
    case Kind::Image:
      // Image calls show the source rectangle, then the destination rectangle that drawImage
      // computed from dest.
      out += " " + rectText(source) + " at " + rectText(rect);
      break;
    case Kind::ClipTo:
      out += " " + rectText(rect);
      break;
    case Kind::SetDrawOp:
    case Kind::Save:
    case Kind::Restore:
      break;
  }
  return out;
}

CanvasCall& RecordingCanvas::record(CanvasCall::Kind kind) {
  // The returned reference is valid only until the next call appends, because the vector may
  // reallocate.
  CanvasCall& call = calls_.emplace_back();
  call.kind = kind;
  call.op = op_;
  return call;
}

void RecordingCanvas::fillRect(Rect rect, Color color) {
  CanvasCall& call = record(CanvasCall::Kind::FillRect);
  call.rect = rect;
  call.color = color;
}

void RecordingCanvas::frameRect(Rect rect, Color color) {
  CanvasCall& call = record(CanvasCall::Kind::FrameRect);
  call.rect = rect;
  call.color = color;
}

void RecordingCanvas::drawLine(Point from, Point to, const Pen& pen) {
  CanvasCall& call = record(CanvasCall::Kind::Line);
  call.points = {from, to};
  call.pen = pen;
  // The pen colour is also copied into color, so a test can read one field for the colour of every
  // verb.
  call.color = pen.color;
}

void RecordingCanvas::drawPolyline(std::span<const Point> points, const Pen& pen) {
  CanvasCall& call = record(CanvasCall::Kind::Polyline);
  // The points are copied because the span does not own them.
  call.points.assign(points.begin(), points.end());
  call.pen = pen;
  call.color = pen.color;
}

void RecordingCanvas::drawEllipse(Rect bounds, const Pen& pen) {
  CanvasCall& call = record(CanvasCall::Kind::Ellipse);
  call.rect = bounds;
  call.pen = pen;
  call.color = pen.color;
}

void RecordingCanvas::fillEllipse(Rect bounds, Color color) {
  CanvasCall& call = record(CanvasCall::Kind::FillEllipse);
  call.rect = bounds;
  call.color = color;
}

void RecordingCanvas::fillPie(Rect bounds, double startDegrees, double sweepDegrees, Color color) {
  CanvasCall& call = record(CanvasCall::Kind::Pie);
  call.rect = bounds;
  call.startDegrees = startDegrees;
  call.sweepDegrees = sweepDegrees;
  call.color = color;
}

void RecordingCanvas::drawText(Rect box, std::string_view text, const Font& font, Color color, TextAlign align) {
  CanvasCall& call = record(CanvasCall::Kind::Text);
  call.rect = box;
  // The text is copied so the record does not depend on the caller's buffer.
  call.text = std::string(text);
  call.font = font;
  call.color = color;
  call.align = align;
}

// Without wrapping, the widths are summed on one line of the font height. With wrapping, a line
// breaks before a character that would overflow it unless the line is still empty. For example,
// height 12, wrapWidth 15 and "abcd" give 6, then 12; the third letter would make 18, so "ab" and
// "cd" measure {12, 24}.
Size RecordingCanvas::measureText(std::string_view text, const Font& font, int wrapWidth) {
  std::vector<int> widths = characterWidths(text, font.height);
  // Empty text measures 0 wide but one line tall here, while the wrapped branch gives {0, 0}.
  if (wrapWidth <= 0) {
    int total = 0;
    for (int w : widths) total += w;
    return {total, font.height};
  }
  int widest = 0;
  int lineWidth = 0;
  int lines = widths.empty() ? 0 : 1;
  for (int w : widths) {
    if (lineWidth > 0 && lineWidth + w > wrapWidth) {
      ++lines;
      lineWidth = 0;
    }
    lineWidth += w;
    widest = std::max(widest, lineWidth);
  }
  return {widest, lines * font.height};
}

void RecordingCanvas::drawImage(const Image& image, Rect source, Point dest, int constantAlpha) {
  CanvasCall& call = record(CanvasCall::Kind::Image);
  call.image = &image;
  call.source = source;
  // The destination takes the source rectangle's size, because images are drawn unscaled.
  call.rect = Rect::fromSize(dest, {source.width(), source.height()});
  call.alpha = constantAlpha;
}

void RecordingCanvas::setDrawOp(DrawOp op) {
  // The op changes first, so the SetDrawOp entry itself carries the new op.
  op_ = op;
  record(CanvasCall::Kind::SetDrawOp);
}

void RecordingCanvas::clipTo(Rect rect) { record(CanvasCall::Kind::ClipTo).rect = rect; }

void RecordingCanvas::save() {
  // Only the draw op is stacked; clip calls are left in the record for tests to read.
  saved_.push_back(op_);
  record(CanvasCall::Kind::Save);
}

void RecordingCanvas::restore() {
  // A restore without a matching save keeps the current op and is still recorded.
  if (!saved_.empty()) {
    op_ = saved_.back();
    saved_.pop_back();
  }
  record(CanvasCall::Kind::Restore);
}

// Returns copies of the matching calls in recorded order.
std::vector<CanvasCall> RecordingCanvas::callsOf(CanvasCall::Kind kind) const {
  std::vector<CanvasCall> out;
  for (const CanvasCall& call : calls_) {
    if (call.kind == kind) out.push_back(call);
  }
  return out;
}

std::string RecordingCanvas::describe() const {
  std::string out;
  for (const CanvasCall& call : calls_) out += call.describe() + "\n";
  return out;
}

}  // namespace ostrel
