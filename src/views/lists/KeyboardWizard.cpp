/*
 * Keeps the wizard's typed text, its matches from the index and the selected row, and tells the
 * host of each change. Typing an accepted character appends it and matches again. Backspace
 * removes one character and closes the wizard when none is left. Up and Down move the selection
 * within the matches. Enter closes the wizard and then sends the selected entry's command, handing
 * the host the listed stocks first when a stock was chosen.
 */
#include "views/lists/KeyboardWizard.h"

#include <algorithm>

namespace ostrel {

char KeyboardWizard::acceptedChar(char typed, KeyModifiers modifiers) {
  if (modifiers.ctrl) return 0;
  if (typed >= 'a' && typed <= 'z') return static_cast<char>(typed - 'a' + 'A');
  if ((typed >= 'A' && typed <= 'Z') || (typed >= '0' && typed <= '9') || typed == '*') return typed;
  return 0;
}

bool KeyboardWizard::type(char typed, KeyModifiers modifiers) {
  const char c = acceptedChar(typed, modifiers);
  if (c == 0) return false;
  visible_ = true;
  text_ += c;
  rematch();
  return true;
}

void KeyboardWizard::rematch() {
  // Leading blanks are stripped from the kept text as well, so text made only of blanks becomes
  // empty.
  const std::size_t start = text_.find_first_not_of(' ');
  text_.erase(0, start == std::string::npos ? text_.size() : start);
  matches_ = index_ ? index_->match(text_) : std::vector<const WizardEntry*>{};
  // Any new text selects the first match again, or no row when nothing matches.
  selected_ = matches_.empty() ? -1 : 0;
  if (host_) host_->wizardChanged();
}

void KeyboardWizard::select(int row) {
  if (matches_.empty()) return;
  // Up past the top stays on the first row, and Down past the end stays on the last.
  selected_ = std::clamp(row, 0, static_cast<int>(matches_.size()) - 1);
  if (host_) host_->wizardChanged();
}

void KeyboardWizard::keyDown(WizardKey key, KeyModifiers modifiers) {
  if (!visible_) return;
  switch (key) {
    case WizardKey::Backspace:
      if (!text_.empty()) text_.pop_back();
      // Deleting the last character closes the wizard instead of listing matches for no text.
      if (text_.empty()) return close();
      return rematch();
    case WizardKey::Up: return select(selected_ - 1);
    case WizardKey::Down: return select(selected_ + 1);
    case WizardKey::Enter: return enter(modifiers.ctrl);
    case WizardKey::Escape: return close();
    case WizardKey::Other: return;
  }
}

std::vector<StockId> KeyboardWizard::listedStocks() const {
  std::vector<StockId> stocks;
  // A stock found by its code and by its name's initials is listed once, where it came first.
  for (const WizardEntry* entry : matches_)
    if (wizardItemKind(entry->data) == WizardItemKind::Stock &&
        std::find(stocks.begin(), stocks.end(), entry->data) == stocks.end())
      stocks.push_back(entry->data);
  return stocks;
}

void KeyboardWizard::enter(bool formulaOnly) {
  // With no row selected, Enter only closes the wizard.
  if (selected_ < 0 || selected_ >= static_cast<int>(matches_.size())) return close();
  const std::uint32_t data = matches_[selected_]->data;
  // Taken before close() clears the matches it is built from.
  std::vector<StockId> listed = listedStocks();
  // Closed first: the command may switch pages, and the focus must not come back to the
  // wizard's list afterwards.
  close();
  // Control+Enter acts only on a formula; any other selection just closes the wizard.
  if (formulaOnly && wizardItemKind(data) != WizardItemKind::Formula) return;
  const WizardCommand command = wizardCommandOf(data);
  if (!host_) return;
  if (wizardItemKind(data) == WizardItemKind::Stock) host_->setBrowseList(std::move(listed));
  host_->notifyFrame(command.code, command.value);
}

void KeyboardWizard::focusLost() {
  // Losing focus with no row selected, as when nothing matches, leaves the wizard open.
  if (visible_ && selected_ >= 0) close();
}

void KeyboardWizard::close() {
  const bool wasVisible = visible_;
  visible_ = false;
  text_.clear();
  matches_.clear();
  selected_ = -1;
  if (wasVisible && host_) host_->wizardClosed();
}

}  // namespace ostrel
