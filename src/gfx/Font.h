#pragma once
// Fonts as the views ask for them: one of four faces, a pixel height and a weight. The
// canvas maps each face to an installed family through its font table.
#include <optional>
#include <string_view>

namespace ostrel {

enum class FontFace {
  Song,    // 宋体
  Hei,     // 黑体
  System,  // "System"
  Arial,
};

inline constexpr int kFontWeightNormal = 400;
inline constexpr int kFontWeightSemiBold = 600;
inline constexpr int kFontWeightBold = 700;

struct Font {
  FontFace face = FontFace::Song;
  int height = 12;  // pixel height of the character cell
  int weight = kFontWeightNormal;
  friend bool operator==(const Font&, const Font&) = default;
};

// "宋体", "黑体", "System" or "Arial" (UTF-8, case-insensitive for the Latin names).
std::optional<FontFace> fontFaceByName(std::string_view name);
const char* fontFaceName(FontFace face);

}  // namespace ostrel
