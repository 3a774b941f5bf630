#pragma once
// A formula document as the formula file holds it: UTF-16LE text behind a byte-order mark.
#include <cstdint>
#include <string_view>
#include <vector>

namespace ostrel::testing {

inline std::vector<std::uint8_t> utf16Document(std::u16string_view xml) {
  std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
  for (char16_t unit : xml) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

}  // namespace ostrel::testing
