/*
 * Reads and writes the binary pane configuration file and fills out the list of pane formula
 * names. Names are fixed 40-byte records of little-endian UTF-16. They are read up to a NUL and
 * written zero-padded and cut to 20 units. A short or odd file still yields whatever could be
 * read. The main-formula record is taken only after the marker record, compared without regard to
 * ASCII case.
 */
#include "views/kline/PaneConfig.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "market/DataFile.h"
#include "platform/LittleEndian.h"

namespace ostrel {
namespace {

constexpr std::size_t kNameUnits = 20;
constexpr std::size_t kRecordSize = kNameUnits * 2;
constexpr std::u16string_view kMainMarker = u"VUR_MAIN_TECH";
const std::u16string kDefaultNames[kPaneFormulaSlots] = {u"VOL", u"MACD", u"KDJ",  u"DMI", u"DMA",
                                                          u"FSL", u"TRIX", u"CR", u"BRAR"};

// The name in the record at offset; reading stops at a NUL, the record's end or the data's.
std::u16string readName(ByteSpan bytes, std::size_t offset) {
  std::u16string name;
  for (std::size_t i = 0; i < kNameUnits; ++i) {
    const auto c = readLE<char16_t>(bytes, offset + 2 * i);
    // An empty optional means the read ran past the end of the data, which ends the name the same
    // way a NUL does.
    if (!c || *c == 0) break;
    name.push_back(*c);
  }
  return name;
}

void appendName(std::vector<std::uint8_t>& out, const std::u16string& name) {
  std::size_t start = out.size();
  // Resizing with zeros pads the record, so a name shorter than 20 units ends in NULs. A name of
  // exactly 20 units has no NUL.
  out.resize(start + kRecordSize, 0);
  for (std::size_t i = 0; i < name.size() && i < kNameUnits; ++i) writeLE(MutableByteSpan(out), start + 2 * i, name[i]);
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  // Only ASCII A to Z are folded; any other unit must match exactly.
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
  const auto count = readLE<std::int32_t>(b, 0);
  // A file shorter than four bytes has no count. It yields the defaults: two panes and no names.
  if (!count) return config;
  // A count of 12 reads as 9 and a negative count as 0.
  config.paneCount = std::clamp<std::int32_t>(*count, 0, kPaneFormulaSlots);
  std::size_t at = 4;
  for (int i = 0; i < config.paneCount && at + kRecordSize <= b.size(); ++i, at += kRecordSize)
    config.names.push_back(readName(b, at));
  // If the file ended before all pane records were read, the main-formula records cannot follow,
  // so they are not looked for.
  if (config.names.size() < static_cast<std::size_t>(config.paneCount)) return config;
  // Both the marker record and the name record after it must fit in the data before either is
  // read.
  if (at + 2 * kRecordSize <= b.size() && equalsIgnoringCase(readName(b, at), kMainMarker))
    config.mainFormula = readName(b, at + kRecordSize);
  return config;
}

bool writePaneConfig(const std::string& path, const std::vector<std::u16string>& paneNames,
                     const std::u16string& mainFormula) {
  std::vector<std::uint8_t> out;
  // The count written is the number of names given, not capped at nine. On reading, a count above
  // nine is cut back to nine.
  appendLE(out, static_cast<std::int32_t>(paneNames.size()));
  for (const auto& name : paneNames) appendName(out, name);
  if (!mainFormula.empty()) {
    appendName(out, std::u16string(kMainMarker));
    appendName(out, mainFormula);
  }
  return writeWholeFile(path, out.data(), out.size());
}

std::vector<std::u16string> paneFormulaNames(const std::vector<std::u16string>& stored) {
  // More than nine stored names are cut to nine. Stored {A, B} becomes A, B, KDJ, DMI, DMA, FSL,
  // TRIX, CR, BRAR: filling resumes at the default of the first missing position.
  std::vector<std::u16string> names(stored.begin(), stored.begin() + std::min<std::size_t>(stored.size(), kPaneFormulaSlots));
  for (std::size_t i = names.size(); i < kPaneFormulaSlots; ++i) names.push_back(kDefaultNames[i]);
  return names;
}

}  // namespace ostrel
