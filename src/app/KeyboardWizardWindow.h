#pragma once
// The keyboard wizard's window, 200 × 303 in the bottom-right corner of the content area
// that owns it: a title strip, the edit field with the typed text and the list of
// matches. It takes keys while it is shown; Enter's command goes to the frame sink and
// the focus returns to the widget that had it before the wizard opened.
#include <QFrame>
#include <QPointer>

#include "views/lists/KeyboardWizard.h"

class QLabel;
class QLineEdit;
class QListView;

namespace ostrel {

class WizardListModel;

class KeyboardWizardWindow : public QFrame, public KeyboardWizardHost {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 303;
  static constexpr int kEditHeight = 22;
  static constexpr int kTitleHeight = 18;

  // The index must outlive the window.
  KeyboardWizardWindow(const WizardIndex* index, FrameSink* frame, QWidget* parent);
  ~KeyboardWizardWindow() override;

  KeyboardWizard& wizard() { return wizard_; }
  // A key typed in the content area while the wizard is hidden: a letter or digit opens
  // it with that character. False when the key is not for the wizard.
  bool offer(QKeyEvent* event);
  QLineEdit& edit() { return *edit_; }
  QListView& list() { return *list_; }

  void wizardChanged() override;
  void wizardClosed() override;
  void notifyFrame(int code, std::uint32_t first, std::uint32_t second = 0) override;
  void setBrowseList(std::vector<StockId> ids) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void placeInCorner();

  KeyboardWizard wizard_;
  FrameSink* frame_;
  QLabel* title_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QListView* list_ = nullptr;
  WizardListModel* model_ = nullptr;
  QPointer<QWidget> previousFocus_;
};

}  // namespace ostrel
