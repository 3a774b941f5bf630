/*
 * Puts the keyboard wizard on screen as a hidden frame over its parent's bottom-right corner. The
 * owning window passes page keys to offer, which shows the frame once the wizard accepts the typed
 * character. After that, keyPressEvent feeds command keys and characters to the KeyboardWizard.
 * The wizard calls back wizardChanged to refresh the edit text and the list, and wizardClosed to
 * hide the frame and restore the saved focus. It also calls notifyFrame and setBrowseList, which
 * are forwarded to the frame sink if there is one. The list reads the matches straight from the
 * wizard and is only ever reset as a whole.
 */
#include "app/KeyboardWizardWindow.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include "qt/FontTable.h"

namespace ostrel {

// The matches as the list shows them, read straight from the wizard: a list of thousands
// of matches costs nothing until its rows are drawn.
class WizardListModel : public QAbstractListModel {
 public:
  // Holds a reference to the wizard that is a member of the owning window, so the rows always
  // reflect its current matches.
  explicit WizardListModel(const KeyboardWizard& wizard) : wizard_(wizard) {}
  int rowCount(const QModelIndex& parent) const override {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(wizard_.matches().size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Rows at or past the current match count give an empty QVariant.
    if (role != Qt::DisplayRole || index.row() >= rowCount({})) return {};
    return QString::fromStdString(wizard_.matches()[index.row()]->display);
  }
  // An empty reset makes the view drop its rows and ask rowCount and data again after the wizard's
  // matches have changed.
  void reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  const KeyboardWizard& wizard_;
};

namespace {

constexpr Font kWizardFont{FontFace::Song, 14, kFontWeightNormal};
constexpr const char* kWizardTitle = "Ostrel-键盘精灵";

// Keys the wizard treats as commands; every other key maps to Other and is handed to type as a
// character.
WizardKey wizardKey(int key) {
  switch (key) {
    case Qt::Key_Backspace: return WizardKey::Backspace;
    case Qt::Key_Up: return WizardKey::Up;
    case Qt::Key_Down: return WizardKey::Down;
    case Qt::Key_Return:
    case Qt::Key_Enter: return WizardKey::Enter;
    case Qt::Key_Escape: return WizardKey::Escape;
    default: return WizardKey::Other;
  }
}

KeyModifiers modifiersOf(const QKeyEvent* event) {
  // Only Shift and Control are passed on; other modifiers are dropped.
  return {event->modifiers().testFlag(Qt::ShiftModifier), event->modifiers().testFlag(Qt::ControlModifier)};
}

// The one character of a key's text; 0 for none.
char typedChar(const QKeyEvent* event) {
  const QString text = event->text();
  // A key with no text, with several characters or with a character outside ASCII gives 0, for
  // example an arrow key.
  return text.size() == 1 && text[0].unicode() < 0x80 ? static_cast<char>(text[0].unicode()) : 0;
}

}  // namespace

// The wizard gets this window as its host, so its callbacks reach the methods below.
KeyboardWizardWindow::KeyboardWizardWindow(const WizardIndex* index, FrameSink* frame, QWidget* parent)
    : QFrame(parent), wizard_(index, this), frame_(frame) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  title_ = new QLabel(QString::fromUtf8(kWizardTitle), this);
  title_->setFixedHeight(kTitleHeight);
  title_->setStyleSheet("background: rgb(0,0,128); color: white; padding-left: 3px;");
  edit_ = new QLineEdit(this);
  edit_->setFixedHeight(kEditHeight);
  edit_->setReadOnly(true);
  // The edit field and the list never take focus, so keys keep arriving at the frame's
  // keyPressEvent.
  edit_->setFocusPolicy(Qt::NoFocus);
  edit_->setFont(qtFont(kWizardFont));
  list_ = new QListView(this);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setFont(qtFont(kWizardFont));
  // Uniform sizes let the view skip measuring every match.
  list_->setUniformItemSizes(true);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  model_ = new WizardListModel(wizard_);
  // Parented to the frame so that it is deleted with it.
  model_->setParent(this);
  list_->setModel(model_);
  // A click only moves the selection; a double click selects and then sends Enter, as if the key
  // had been typed.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { wizard_.select(index.row()); });
  connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    wizard_.select(index.row());
    wizard_.keyDown(WizardKey::Enter);
  });
  layout->addWidget(title_);
  layout->addWidget(edit_);
  layout->addWidget(list_);
  // Hidden until offer opens it.
  hide();
}

KeyboardWizardWindow::~KeyboardWizardWindow() = default;

void KeyboardWizardWindow::placeInCorner() {
  // Clamped at 0, so a parent smaller than the frame puts it at the top left. For example, a 900 ×
  // 680 parent places it at (700, 377).
  if (QWidget* area = parentWidget()) move(std::max(area->width() - kWidth, 0), std::max(area->height() - kHeight, 0));
}

bool KeyboardWizardWindow::offer(QKeyEvent* event) {
  // While the wizard is open its keys come through keyPressEvent, so offer declines.
  if (wizard_.visible()) return false;
  if (!wizard_.type(typedChar(event), modifiersOf(event))) return false;
  // The focus is remembered before setFocus moves it, so wizardClosed can give it back. The
  // QPointer becomes null if that widget is deleted in the meantime.
  previousFocus_ = QApplication::focusWidget();
  placeInCorner();
  show();
  raise();
  setFocus();
  return true;
}

void KeyboardWizardWindow::keyPressEvent(QKeyEvent* event) {
  const WizardKey key = wizardKey(event->key());
  // Command keys go to keyDown with their modifiers. Characters the wizard rejects fall through to
  // QFrame's default handling.
  if (key != WizardKey::Other) return wizard_.keyDown(key, modifiersOf(event));
  if (!wizard_.type(typedChar(event), modifiersOf(event))) QFrame::keyPressEvent(event);
}

void KeyboardWizardWindow::focusOutEvent(QFocusEvent* event) {
  QFrame::focusOutEvent(event);
  // The wizard is told after Qt's own focus handling has run.
  wizard_.focusLost();
}

void KeyboardWizardWindow::wizardChanged() {
  edit_->setText(QString::fromStdString(wizard_.text()));
  // The reset comes before the selection, so the index built below refers to the new rows.
  model_->reset();
  // A negative selection means nothing is selected, and the list's current row is left as it is.
  if (wizard_.selected() >= 0) {
    const QModelIndex selected = model_->index(wizard_.selected());
    list_->setCurrentIndex(selected);
    list_->scrollTo(selected);
  }
}

void KeyboardWizardWindow::wizardClosed() {
  edit_->clear();
  model_->reset();
  hide();
  // The focus returns only if the earlier widget still exists.
  if (previousFocus_) previousFocus_->setFocus();
}

void KeyboardWizardWindow::setBrowseList(std::vector<StockId> ids) {
  if (frame_) frame_->setBrowseList(std::move(ids));
}

void KeyboardWizardWindow::notifyFrame(int code, std::uint32_t first, std::uint32_t second) {
  if (frame_) frame_->notifyFrame(code, first, second);
}

}  // namespace ostrel
