#pragma once
// techwin.conf: the indicator panes of the K-line chart, top to bottom, and the main-chart
// formula. Little-endian: int32 pane count, then one 40-byte record per pane (20 UTF-16
// units, NUL-padded), then optionally the marker record "VUR_MAIN_TECH" and the main
// formula's name in the same form.
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

inline constexpr int kPaneFormulaSlots = 9;
inline constexpr int kDefaultPaneCount = 2;
inline constexpr const char16_t* kDefaultMainFormula = u"MA";

struct PaneConfig {
  int paneCount = kDefaultPaneCount;
  std::vector<std::u16string> names;  // as many as were read, at most nine
  std::u16string mainFormula;         // empty when the file has none
};

// nullopt when the file cannot be opened. A short file keeps what was read before the
// end; a count above nine reads as nine, a negative one as none.
std::optional<PaneConfig> readPaneConfig(const std::string& path);

// Writes the pane names and, when mainFormula is not empty, the marker and its name;
// names longer than 20 units are cut.
bool writePaneConfig(const std::string& path, const std::vector<std::u16string>& paneNames,
                     const std::u16string& mainFormula);

// Nine names: the given ones, filled up from the default list (VOL, MACD, KDJ, DMI, DMA,
// FSL, TRIX, CR, BRAR) from the default entry at the position of the first missing name.
std::vector<std::u16string> paneFormulaNames(const std::vector<std::u16string>& stored);

}  // namespace ostrel
