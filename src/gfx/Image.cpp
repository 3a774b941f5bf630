/*
 * Builds the premultiplied pixel store: the constructor clamps negative sizes to zero, and
 * setPixel converts straight ARGB into premultiplied form on the way in.
 */
#include "gfx/Image.h"

namespace ostrel {

Image::Image(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * height_, 0u) {}

void Image::setPixel(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint32_t a = argb >> 24;
  // Rounds to nearest: with alpha 128, a channel of 255 becomes (255*128+127)/255 = 128.
  auto premultiply = [a](uint32_t channel) { return (channel * a + 127) / 255; };
  uint32_t r = premultiply((argb >> 16) & 0xFF);
  uint32_t g = premultiply((argb >> 8) & 0xFF);
  uint32_t b = premultiply(argb & 0xFF);
  pixels_[static_cast<std::size_t>(y) * width_ + x] = (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace ostrel
