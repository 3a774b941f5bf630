/*
 * Draws text at a point by measuring it into a box, and places a text size inside a box by
 * alignment.
 */
#include "gfx/Canvas.h"

namespace ostrel {

void Canvas::drawText(Point p, std::string_view text, const Font& font, Color color) {
  Size size = measureText(text, font);
  drawText(Rect::fromSize(p, size), text, font, color);
}

Point alignTextBox(Rect box, Size text, TextAlign align) {
  Point p{box.left, box.top};
  switch (align.horizontal) {
    case HAlign::Left: break;
    // With a box from 0 to 100 and text 40 wide, x is 30; text wider than the box starts left of
    // it.
    case HAlign::Center: p.x = box.left + (box.width() - text.width) / 2; break;
    case HAlign::Right: p.x = box.right - text.width; break;
  }
  switch (align.vertical) {
    case VAlign::Top: break;
    case VAlign::Center: p.y = box.top + (box.height() - text.height) / 2; break;
    case VAlign::Bottom: p.y = box.bottom - text.height; break;
  }
  return p;
}

}  // namespace ostrel
