#pragma once
// The main window's indicator commands 6001-6050: each puts a formula of the library,
// chosen by name, on the K-line chart.
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class FormulaLibrary;

inline constexpr int kFirstIndicatorCommand = 6001;
inline constexpr int kLastIndicatorCommand = 6050;

struct IndicatorCommand {
  int command;
  const char16_t* formulaName;
  const char* menuText;  // UTF-8; empty for a command without a menu item
};

// The row of a command in 6001..6050; a command without a row of its own (6002) takes
// ZYNT. Nothing outside the range.
std::optional<IndicatorCommand> indicatorCommand(int command);
// The id of the command's formula, looked up while holding the library; nothing when the
// command is out of range or the library lacks the formula.
std::optional<int> indicatorFormulaId(FormulaLibrary& library, int command);

}  // namespace ostrel
