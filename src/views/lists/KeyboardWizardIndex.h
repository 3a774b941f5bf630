#pragma once
// The keyboard wizard's index: every stock by its code and the pinyin initials of its
// name, every indicator formula by number and name, the quick commands by number (the K-line
// chart's tools by the initials of their names) and the
// sector blocks by the initials of their first four characters. A key may be listed any
// number of times. match() gives the entries whose key contains a text, in the order the
// wizard lists them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/FormulaLibrary.h"
#include "market/BlockManager.h"
#include "market/CodeList.h"
#include "views/common/FrameNotifications.h"

namespace ostrel {

// The data word of an entry tells its kind; none of these bits: a StockId.
inline constexpr std::uint32_t kWizardFormulaBit = 1u << 31;
inline constexpr std::uint32_t kWizardCommandBit = 1u << 30;
inline constexpr std::uint32_t kWizardBlockBit = 1u << 29;

enum class WizardItemKind { Stock, Formula, Command, Block };

WizardItemKind wizardItemKind(std::uint32_t data);
const char* wizardItemKindName(WizardItemKind kind);  // "stock", "formula", "command", "block"

// What Enter on an entry sends to the main frame: the code and its value.
struct WizardCommand {
  int code = 0;
  std::uint32_t value = 0;
};
WizardCommand wizardCommandOf(std::uint32_t data);

struct QuickCommand {
  int number;
  const char* text;  // UTF-8
};
std::span<const QuickCommand> quickCommands();

struct WizardEntry {
  std::string key;      // ASCII
  std::string display;  // UTF-8
  std::uint32_t data = 0;
};

class WizardIndex {
 public:
  WizardIndex() = default;
  explicit WizardIndex(std::vector<WizardEntry> entries);

  // The entries whose key contains text (leading blanks dropped), ordered by where the
  // text first occurs in the key, then by key length, then by key bytes, then in the
  // order they were added. Nothing for an empty text.
  std::vector<const WizardEntry*> match(std::string_view text) const;
  const std::vector<WizardEntry>& entries() const { return entries_; }

 private:
  std::vector<WizardEntry> entries_;  // by key length, key bytes, then as added
  std::size_t longestKey_ = 0;
};

// The entries of each kind, in the order the index lists equal keys.
std::vector<WizardEntry> stockEntries(const CodeList& codes);
std::vector<WizardEntry> formulaEntries(FormulaLibrary& library);
std::vector<WizardEntry> quickCommandEntries();
std::vector<WizardEntry> blockEntries(const BlockData& blocks);

// Stocks, formulas, quick commands and blocks; a null source adds nothing.
WizardIndex buildWizardIndex(const CodeList* codes, FormulaLibrary* library, const BlockData* blocks);

}  // namespace ostrel
