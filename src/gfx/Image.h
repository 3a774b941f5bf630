#pragma once
// A bitmap with per-pixel alpha: 32-bit premultiplied ARGB (0xAARRGGBB), rows top to
// bottom without padding, the layout the raster canvas blends from directly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/Geometry.h"

namespace ostrel {

class Image {
 public:
  Image() = default;
  Image(int width, int height);  // fully transparent

  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {width_, height_}; }
  bool isNull() const { return width_ <= 0 || height_ <= 0; }

  uint32_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  // Stores a straight (not premultiplied) ARGB value.
  void setPixel(int x, int y, uint32_t argb);
  const uint32_t* data() const { return pixels_.data(); }
  uint32_t* data() { return pixels_.data(); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace ostrel
