#pragma once
#include <cstdint>

namespace ostrel {

// An opaque RGB colour. Colour values of the formula language and the settings are the
// window system's COLORREF form (red in the low byte); fromColorRef/colorRef convert.
struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;

  static constexpr Color fromColorRef(uint32_t ref) {
    return {static_cast<uint8_t>(ref & 0xFF), static_cast<uint8_t>((ref >> 8) & 0xFF),
            static_cast<uint8_t>((ref >> 16) & 0xFF)};
  }
  constexpr uint32_t colorRef() const { return r | (g << 8) | (static_cast<uint32_t>(b) << 16); }
  // 0xRRGGBB, the form pixel tests compare against.
  constexpr uint32_t rgb() const { return (static_cast<uint32_t>(r) << 16) | (g << 8) | b; }
  friend constexpr bool operator==(Color, Color) = default;
};

}  // namespace ostrel
