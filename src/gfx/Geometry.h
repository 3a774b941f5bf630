#pragma once
// Pixel geometry of the drawing surfaces: y grows downwards; a Rect spans left..right-1 and
// top..bottom-1 (right and bottom are one past the last pixel, as in the window system).

namespace ostrel {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(Point, Point) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(Size, Size) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect inset(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
  Rect intersected(Rect other) const;
  static Rect fromSize(Point topLeft, Size size) {
    return {topLeft.x, topLeft.y, topLeft.x + size.width, topLeft.y + size.height};
  }
  friend bool operator==(Rect, Rect) = default;
};

inline Rect Rect::intersected(Rect other) const {
  Rect r{left > other.left ? left : other.left, top > other.top ? top : other.top,
         right < other.right ? right : other.right, bottom < other.bottom ? bottom : other.bottom};
  if (r.isEmpty()) return {r.left, r.top, r.left, r.top};
  return r;
}

}  // namespace ostrel
