#pragma once
// The choice of frequently used indicators offered as tabs under the K-line chart: every
// formula of the library on one side, the shown ids (showformula.dat) on the other, and
// the tabs the chart builds from the saved list. The settings dialog works on this model.
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class FormulaLibrary;

struct FormulaChoice {
  int id = 0;
  std::u16string name;         // what a tab shows
  std::u16string displayName;  // the longer name in the list of all formulas
};

// One tab per shown id the library knows, in list order; unknown ids give no tab.
std::vector<FormulaChoice> indicatorTabs(const FormulaLibrary& library, const std::vector<std::uint32_t>& shown);

class IndicatorTabSettings {
 public:
  // Reads the library's formulas in its order and the shown list from path, a
  // showformula.dat (the default ids when it cannot be read).
  IndicatorTabSettings(const FormulaLibrary& library, std::string path);

  const std::vector<FormulaChoice>& formulas() const { return formulas_; }
  const std::vector<std::uint32_t>& shown() const { return shown_; }
  // What the shown list displays for entry i: the formula's name, or the bare id when
  // the library does not know it (so that it can still be removed).
  std::u16string shownLabel(std::size_t i) const;

  // Appends formula i of formulas() unless it is already shown; false when nothing changed.
  bool append(std::size_t formulaIndex);
  // Removes the shown entries at the given positions (any order; bad ones are ignored).
  void remove(std::vector<std::size_t> shownIndices);
  void restoreDefaults();
  // Writes the shown list whole; false when the file cannot be written.
  bool save() const;

 private:
  std::vector<FormulaChoice> formulas_;
  std::vector<std::uint32_t> shown_;
  std::string path_;
};

}  // namespace ostrel
