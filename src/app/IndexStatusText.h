#pragma once
// The texts and colours of the status bar's market summary: per index its name, value,
// change, change percent and amount, then the counts of rising, falling and unchanged
// stocks.
#include <cstdint>
#include <string>
#include <vector>

#include "net/IndexStatus.h"

namespace ostrel {

inline constexpr std::uint32_t kStatusRise = 0xFF0000;     // RGB 255,0,0
inline constexpr std::uint32_t kStatusFall = 0x008000;     // RGB 0,128,0
inline constexpr std::uint32_t kStatusNeutral = 0x000000;  // the bar's own text colour

struct StatusPiece {
  std::string text;  // UTF-8
  std::uint32_t rgb = kStatusNeutral;
  bool bold = false;  // "宋体" 12, bold
};

std::vector<StatusPiece> indexStatusPieces(const IndexStatus& status);

}  // namespace ostrel
