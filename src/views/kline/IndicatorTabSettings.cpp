/*
 * Builds the list of all library formulas and edits the shown id list loaded from a file, which is
 * written back only by save. indicatorTabs turns any shown list into tabs without the dialog
 * model. Ids are stored unsigned while formula ids are int, so each conversion between them is
 * guarded.
 */
#include "views/kline/IndicatorTabSettings.h"

#include <algorithm>

#include "formula/FormulaLibrary.h"
#include "formula/ShownFormulas.h"
#include "platform/TextCodec.h"

namespace ostrel {

std::vector<FormulaChoice> indicatorTabs(const FormulaLibrary& library, const std::vector<std::uint32_t>& shown) {
  std::vector<FormulaChoice> tabs;
  for (std::uint32_t id : shown) {
    if (id > static_cast<std::uint32_t>(INT32_MAX)) continue;  // no formula has such an id
    std::u16string name = library.nameById(static_cast<int>(id));
    // A name the library does not know comes back empty, and that id gets no tab.
    if (name.empty()) continue;
    tabs.push_back({static_cast<int>(id), std::move(name), {}});
  }
  return tabs;
}

IndicatorTabSettings::IndicatorTabSettings(const FormulaLibrary& library, std::string path)
    : shown_(readShownFormulas(path)), path_(std::move(path)) {
  for (auto& [id, displayName] : library.order()) formulas_.push_back({id, library.nameById(id), displayName});
}

std::u16string IndicatorTabSettings::shownLabel(std::size_t i) const {
  if (i >= shown_.size()) return {};
  auto known = std::find_if(formulas_.begin(), formulas_.end(),
                            [&](const FormulaChoice& f) { return static_cast<std::uint32_t>(f.id) == shown_[i]; });
  // A matching formula with an empty name also falls back to the id.
  if (known != formulas_.end() && !known->name.empty()) return known->name;
  return utf8ToUtf16(std::to_string(shown_[i]));
}

bool IndicatorTabSettings::append(std::size_t formulaIndex) {
  if (formulaIndex >= formulas_.size()) return false;
  int id = formulas_[formulaIndex].id;
  if (id < 0) return false;  // not storable in the file's unsigned ids
  auto value = static_cast<std::uint32_t>(id);
  if (std::find(shown_.begin(), shown_.end(), value) != shown_.end()) return false;
  shown_.push_back(value);
  return true;
}

void IndicatorTabSettings::remove(std::vector<std::size_t> shownIndices) {
  // From the back, so that the positions still to remove stay where they were.
  std::sort(shownIndices.begin(), shownIndices.end());
  // A duplicate position would erase a second, different entry; e.g. positions {3, 1, 3} become
  // {1, 3}, erasing position 3 and then 1.
  shownIndices.erase(std::unique(shownIndices.begin(), shownIndices.end()), shownIndices.end());
  for (auto i = shownIndices.rbegin(); i != shownIndices.rend(); ++i)
    if (*i < shown_.size()) shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(*i));
}

// Only changes memory; the file keeps its old list until save succeeds.
void IndicatorTabSettings::restoreDefaults() { shown_ = kDefaultShownFormulas; }

bool IndicatorTabSettings::save() const { return writeShownFormulas(shown_, path_); }

}  // namespace ostrel
