#pragma once
// The fonts the charts draw with, defined once.
#include "gfx/Font.h"

namespace ostrel {

inline constexpr Font kChartFont{FontFace::Song, 12, kFontWeightNormal};        // titles, axes, labels
inline constexpr Font kChartLargeFont{FontFace::Song, 14, kFontWeightNormal};   // captions, notices
inline constexpr Font kChartMarkFont{FontFace::Song, 12, kFontWeightSemiBold};  // ex-rights marks
inline constexpr Font kChartValueFont{FontFace::System, 12, kFontWeightNormal}; // info-box values
inline constexpr Font kChartBoxFont{FontFace::System, 10, kFontWeightNormal};   // cross-hair label boxes

}  // namespace ostrel
