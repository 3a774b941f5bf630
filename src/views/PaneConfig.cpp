/*
 * Reads and writes the file that stores the formula names of the indicator panes and of the main
 * chart, and fills in the pane slots the file leaves out. The layout is a 32-bit pane count
 * followed by one 40-byte record per pane name. It may end with a marker record and then the
 * main-chart formula name. readPaneConfig and writePaneConfig share this layout. paneFormulaNames
 * turns the stored list into a full set of slots.
 */
#include "views/PaneConfig.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "market/DataFile.h"

namespace ostrel {
namespace {

constexpr std::size_t kNameUnits = 20;
constexpr std::size_t kRecordSize = kNameUnits * 2;
constexpr std::u16string_view kMainMarker = u"VUR_MAIN_TECH";
const std::u16string kDefaultNames[kPaneFormulaSlots] = {u"VOL", u"MACD", u"KDJ",  u"DMI", u"DMA",
                                                          u"FSL", u"TRIX", u"CR", u"BRAR"};

// Decodes up to 20 UTF-16 units stored low byte first and stops at the first zero unit. A name
// that fills all 20 units has no terminator.
std::u16string readName(const std::uint8_t* record) {
  std::u16string name;
  for (std::size_t i = 0; i < kNameUnits; ++i) {
    char16_t c = static_cast<char16_t>(record[2 * i] | (record[2 * i + 1] << 8));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

// Appends one zero-filled 40-byte record. Names longer than 20 units are cut to 20, and shorter
// names keep zero padding, which readName takes as the end.
void appendName(std::vector<std::uint8_t>& out, const std::u16string& name) {
  std::size_t start = out.size();
  out.resize(start + kRecordSize, 0);
  for (std::size_t i = 0; i < name.size() && i < kNameUnits; ++i) {
    out[start + 2 * i] = static_cast<std::uint8_t>(name[i] & 0xFF);
    out[start + 2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Only A–Z are folded, by adding 32. Every other unit must match exactly.
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
           return lower(x) == lower(y);
         });
}

}  // namespace

std::optional<PaneConfig> readPaneConfig(const std::string& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) return std::nullopt;
  PaneConfig config;
  const std::vector<std::uint8_t>& b = *bytes;
  // A file that exists but is shorter than the count field gives an empty config, not nullopt.
  // nullopt means only that readWholeFile failed.
  if (b.size() < 4) return config;
  std::int32_t count;
  std::memcpy(&count, b.data(), 4);
  // The count is copied in host byte order. A negative count reads as 0, and one above
  // kPaneFormulaSlots reads as that limit.
  config.paneCount = std::clamp<std::int32_t>(count, 0, kPaneFormulaSlots);
  std::size_t at = 4;
  // Stops early when the file ends inside a record.
  for (int i = 0; i < config.paneCount && at + kRecordSize <= b.size(); ++i, at += kRecordSize)
    config.names.push_back(readName(b.data() + at));
  // A cut-off pane list is returned as it is, without looking for the main formula.
  if (config.names.size() < static_cast<std::size_t>(config.paneCount)) return config;
  // The main formula is taken only when both the marker record and the name record fit, and the
  // first matches the marker ignoring case. Otherwise mainFormula keeps its default.
  if (at + 2 * kRecordSize <= b.size() && equalsIgnoringCase(readName(b.data() + at), kMainMarker))
    config.mainFormula = readName(b.data() + at + kRecordSize);
  return config;
}

bool writePaneConfig(const std::string& path, const std::vector<std::u16string>& paneNames,
                     const std::u16string& mainFormula) {
  std::vector<std::uint8_t> out(4);
  std::int32_t count = static_cast<std::int32_t>(paneNames.size());
  std::memcpy(out.data(), &count, 4);
  for (const auto& name : paneNames) appendName(out, name);
  // An empty main name writes no marker, so reading the file back leaves mainFormula unset.
  if (!mainFormula.empty()) {
    appendName(out, std::u16string(kMainMarker));
    appendName(out, mainFormula);
  }
  return writeWholeFile(path, out.data(), out.size());
}

// Keeps at most kPaneFormulaSlots stored names and fills each later slot from kDefaultNames at the
// same index. For example, stored [A, B] gives A, B, KDJ, DMI, DMA, FSL, TRIX, CR, BRAR.
std::vector<std::u16string> paneFormulaNames(const std::vector<std::u16string>& stored) {
  std::vector<std::u16string> names(stored.begin(), stored.begin() + std::min<std::size_t>(stored.size(), kPaneFormulaSlots));
  for (std::size_t i = names.size(); i < kPaneFormulaSlots; ++i) names.push_back(kDefaultNames[i]);
  return names;
}

}  // namespace ostrel
