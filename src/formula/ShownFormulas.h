#pragma once
// showformula.dat: the ids of the formulas offered as tabs, in tab order, as unsigned
// 32-bit little-endian numbers and nothing else.
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

inline const std::vector<std::uint32_t> kDefaultShownFormulas = {100, 101, 102, 103, 104};

// The ids in the file; the default list when the file cannot be read. Trailing bytes
// short of a whole id are ignored.
std::vector<std::uint32_t> readShownFormulas(const std::string& path);
// Writes the list whole, replacing the file.
bool writeShownFormulas(const std::vector<std::uint32_t>& ids, const std::string& path);

}  // namespace ostrel
