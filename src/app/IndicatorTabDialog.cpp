/*
 * Builds the indicator-tab settings dialog on top of IndicatorTabSettings, which holds the formula
 * list, the shown list and the file path, while the widgets only mirror it. The tree is filled
 * once from settings_.formulas(), and warningTexts_ is filled in the same loop, so tree row i and
 * entry i describe the same formula. Each button handler first changes settings_ and then calls
 * refillShown, which rebuilds the right-hand list from settings_.shown(), so list rows equal
 * indices into that list. Picking a tree row shows that row's warnings, and each save is reported
 * through one reused message box.
 */
#include "app/IndicatorTabDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "formula/FormulaLibrary.h"
#include "formula/FormulaWarnings.h"

namespace ostrel {
namespace {

// Control ids of the dialog's parts, kept as object names so that tools and tests can
// find them.
constexpr const char* kFormulaTree = "1006";
constexpr const char* kShownList = "1005";
constexpr const char* kWarningLabel = "warnings";

// Turns one warning into a sentence that names its line. Here subject is the function name or the
// integer written, and op is the operator character. For IntegerLeftOfReal an empty subject
// selects the shorter text, which names only the operator.
QString warningText(const FormulaWarning& w) {
  const QString line = QString::number(w.line);
  const QString subject = QString::fromStdU16String(w.subject);
  const QString op(QChar(w.op));
  switch (w.kind) {
    case FormulaWarningKind::UnknownFunction:
      return QString::fromUtf8("第%1行：%2 不是已知函数，调用只返回它的第一个参数。").arg(line, subject);
    case FormulaWarningKind::IntegerLeftOfReal:
      if (subject.isEmpty())
        return QString::fromUtf8("第%1行：%2 左边是整数，右边的小数会先变成整数。").arg(line, op);
      return QString::fromUtf8("第%1行：整数 %2 在 %3 左边，右边的小数会先变成整数；请写成 %2.0 或把小数写在前面。")
          .arg(line, subject, op);
    case FormulaWarningKind::ComparisonAsNumber:
      return QString::fromUtf8("第%1行：两个数比较的结果为真时是 -1 而不是 1，却用在 %2 运算中。").arg(line, op);
  }
  // Reached only for a kind that none of the cases above handles, and gives an empty string.
  return {};
}

// Buttons are not auto-default, so focusing one does not make it the target of Enter. The id
// becomes the object name, like the list ids above.
QPushButton* button(QWidget* parent, const char* text, const char* id) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromLatin1(id));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

IndicatorTabDialog::IndicatorTabDialog(const FormulaLibrary& library, std::string path, QWidget* parent)
    : QDialog(parent), settings_(library, std::move(path)) {
  setWindowTitle(QString::fromUtf8("常用指标设置-指标标签"));
  formulas_ = new QTreeWidget(this);
  formulas_->setObjectName(QString::fromLatin1(kFormulaTree));
  formulas_->setColumnCount(2);
  formulas_->setHeaderLabels({QString::fromUtf8("指标"), QString::fromUtf8("名称")});
  formulas_->setRootIsDecorated(false);
  // The tree gets one row per formula, in settings_.formulas() order. appendSelected passes the
  // tree row straight to settings_.append as the formula's index, so it depends on this order.
  for (const FormulaChoice& f : settings_.formulas()) {
    formulas_->addTopLevelItem(new QTreeWidgetItem({QString::fromStdU16String(f.name),
                                                    QString::fromStdU16String(f.displayName)}));
    QStringList texts;
    // A formula whose id the library cannot find still pushes an empty list, which keeps
    // warningTexts_ aligned with the tree rows.
    if (const FormulaDefinition* definition = library.findById(f.id))
      for (const FormulaWarning& w : formulaWarnings(*definition)) texts << warningText(w);
    warningTexts_.push_back(texts);
  }
  formulas_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  shown_ = new QListWidget(this);
  shown_->setObjectName(QString::fromLatin1(kShownList));
  shown_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  refillShown();

  warnings_ = new QLabel(this);
  warnings_->setObjectName(QString::fromLatin1(kWarningLabel));
  warnings_->setWordWrap(true);
  // Plain text, so formula names holding markup characters appear exactly as written.
  warnings_->setTextFormat(Qt::PlainText);
  warnings_->setVisible(false);
  // The label starts hidden; showWarnings shows it only for a row that has warnings and hides it
  // again for rows without.
  connect(formulas_, &QTreeWidget::currentItemChanged, this, [this] { showWarnings(); });

  auto* add = button(this, ">>", "1007");
  auto* remove = button(this, "<<", "1008");
  auto* save = button(this, "保存", "1011");
  auto* defaults = button(this, "恢复原始", "1012");
  auto* close = button(this, "关闭", "1013");
  connect(add, &QPushButton::clicked, this, [this] { appendSelected(); });
  // A double-click on a formula acts like ">>".
  connect(formulas_, &QTreeWidget::itemDoubleClicked, this, [this] { appendSelected(); });
  connect(remove, &QPushButton::clicked, this, [this] { removeSelected(); });
  // Written as this->save() because the plain name save would find the local button variable
  // instead of the member function.
  connect(save, &QPushButton::clicked, this, [this] { this->save(); });
  connect(defaults, &QPushButton::clicked, this, [this] { restoreDefaults(); });
  // 关闭 only accepts. Nothing is written to the file unless 保存 was pressed.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(add);
  middle->addWidget(remove);
  middle->addStretch();
  auto* lists = new QHBoxLayout;
  lists->addWidget(formulas_, 3);
  lists->addLayout(middle);
  lists->addWidget(shown_, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(defaults);
  buttons->addWidget(close);
  auto* all = new QVBoxLayout(this);
  all->addLayout(lists);
  all->addWidget(warnings_);
  all->addLayout(buttons);
  resize(520, 400);
}

// notice_ exists only after the first save, so before that the text is empty.
QString IndicatorTabDialog::lastNotice() const { return notice_ ? notice_->text() : QString(); }

// Acts on the current tree row, not the whole selection. The right list is refilled only when
// settings_.append reports true.
void IndicatorTabDialog::appendSelected() {
  QTreeWidgetItem* item = formulas_->currentItem();
  if (!item) return;
  int index = formulas_->indexOfTopLevelItem(item);
  if (index >= 0 && settings_.append(static_cast<std::size_t>(index))) refillShown();
}

void IndicatorTabDialog::removeSelected() {
  std::vector<std::size_t> rows;
  // Rows are collected in selection order, unsorted, and handed to settings_.remove as they are.
  // Each row equals an index into settings_.shown() because refillShown adds one item per entry,
  // in order.
  for (QListWidgetItem* item : shown_->selectedItems()) rows.push_back(static_cast<std::size_t>(shown_->row(item)));
  settings_.remove(std::move(rows));
  refillShown();
}

void IndicatorTabDialog::restoreDefaults() {
  settings_.restoreDefaults();
  refillShown();
}

void IndicatorTabDialog::save() {
  bool saved = settings_.save();
  // One message box is created on the first save and reused after that. open() returns at once, so
  // lastNotice can read the text straight after save.
  if (!notice_) {
    notice_ = new QMessageBox(this);
    notice_->setWindowTitle(windowTitle());
  }
  notice_->setIcon(saved ? QMessageBox::Information : QMessageBox::Warning);
  notice_->setText(QString::fromUtf8(saved ? "保存成功！" : "保存失败：无法写入指标标签文件。"));
  notice_->open();
}

void IndicatorTabDialog::refillShown() {
  shown_->clear();
  for (std::size_t i = 0; i < settings_.shown().size(); ++i)
    shown_->addItem(QString::fromStdU16String(settings_.shownLabel(i)));
}

void IndicatorTabDialog::showWarnings() {
  // With no current item, indexOfTopLevelItem gives -1, so no texts are shown and the label is
  // hidden.
  const int row = formulas_->indexOfTopLevelItem(formulas_->currentItem());
  const bool known = row >= 0 && static_cast<std::size_t>(row) < warningTexts_.size();
  const QStringList texts = known ? warningTexts_[static_cast<std::size_t>(row)] : QStringList();
  warnings_->setText(texts.join(QLatin1Char('\n')));
  warnings_->setVisible(!texts.isEmpty());
}

}  // namespace ostrel
