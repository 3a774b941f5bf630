#include "qt/FontTable.h"

#include <algorithm>

namespace ostrel {
namespace {

struct FaceFamilies {
  FontFace face;
  const char* families[3];
};

// Each face falls back to a family that certainly covers Chinese text.
constexpr FaceFamilies kFontTable[] = {
    {FontFace::Song, {"AR PL UMing CN", "AR PL UMing TW", "WenQuanYi Zen Hei"}},
    {FontFace::Hei, {"WenQuanYi Zen Hei", "AR PL UMing CN", nullptr}},
    {FontFace::System, {"DejaVu Sans", "WenQuanYi Zen Hei", nullptr}},
    {FontFace::Arial, {"Liberation Sans", "WenQuanYi Zen Hei", nullptr}},
};

}  // namespace

QStringList fontFamilies(FontFace face) {
  QStringList list;
  for (const FaceFamilies& row : kFontTable) {
    if (row.face != face) continue;
    for (const char* family : row.families) {
      if (family) list << QString::fromUtf8(family);
    }
  }
  return list;
}

QFont qtFont(const Font& font) {
  QFont qfont;
  qfont.setFamilies(fontFamilies(font.face));
  qfont.setPixelSize(font.height > 0 ? font.height : 1);
  qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
  // Chart text is small and drawn over dark fills: crisp pixels read better than smoothing,
  // and exact colours keep the XOR and pixel checks meaningful.
  qfont.setStyleStrategy(QFont::NoAntialias);
  qfont.setHintingPreference(QFont::PreferFullHinting);
  return qfont;
}

}  // namespace ostrel
