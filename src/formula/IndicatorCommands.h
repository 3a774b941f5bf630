#pragma once
// The main window's indicator commands (cmd::kFirstIndicator .. kLastIndicator): each puts
// a formula of the library, chosen by name, on the K-line chart.
#include <optional>
#include <string>
#include <string_view>

#include "platform/CommandNumbers.h"

namespace ostrel {

class FormulaLibrary;

struct IndicatorCommand {
  int command;
  const char16_t* formulaName;
  const char* menuText;  // UTF-8; empty for a command without a menu item
};

// The row of an indicator command; a command without a formula of its own (6002) takes
// ZYNT. Nothing outside the range.
std::optional<IndicatorCommand> indicatorCommand(int command);
// The id of the command's formula, looked up while holding the library; nothing when the
// command is out of range or the library lacks the formula.
std::optional<int> indicatorFormulaId(FormulaLibrary& library, int command);

}  // namespace ostrel
