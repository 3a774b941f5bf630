#pragma once
// The keyboard wizard's state and keys: the typed text, the matches of the index for it
// and the selected match. A typed letter or digit opens it; Enter sends the selected
// item's command to the host and closes it.
#include <string>
#include <vector>

#include "views/common/ChartInput.h"
#include "views/lists/KeyboardWizardIndex.h"

namespace ostrel {

enum class WizardKey { Backspace, Up, Down, Enter, Escape, Other };

class KeyboardWizardHost : public FrameSink {
 public:
  // The text or the list changed.
  virtual void wizardChanged() = 0;
  // The wizard was hidden: the focus goes back to where it was before it opened.
  virtual void wizardClosed() = 0;
};

class KeyboardWizard {
 public:
  KeyboardWizard(const WizardIndex* index, KeyboardWizardHost* host) : index_(index), host_(host) {}

  // The character a typed key gives the wizard: '0'-'9' and 'A'-'Z' (letters upper-cased),
  // '*'; 0 for any other key and for anything typed with Control held.
  static char acceptedChar(char typed, KeyModifiers modifiers);

  // Appends an accepted character (opening the wizard when hidden) and lists the matches;
  // false when the character is not taken.
  bool type(char typed, KeyModifiers modifiers = {});
  void keyDown(WizardKey key, KeyModifiers modifiers = {});
  // The focus went elsewhere: closes the wizard when a row is selected.
  void focusLost();
  void close();
  void select(int row);

  bool visible() const { return visible_; }
  const std::string& text() const { return text_; }
  const std::vector<const WizardEntry*>& matches() const { return matches_; }
  int selected() const { return selected_; }

 private:
  void rematch();
  // The stocks among the matches, in their listed order (the browse list of one opened).
  std::vector<StockId> listedStocks() const;
  void enter(bool formulaOnly);

  const WizardIndex* index_;
  KeyboardWizardHost* host_;
  bool visible_ = false;
  std::string text_;
  std::vector<const WizardEntry*> matches_;
  int selected_ = -1;
};

}  // namespace ostrel
