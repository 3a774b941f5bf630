#pragma once
// The settings dialog of the indicator tabs ("常用指标设置-指标标签"): every formula on the
// left, the shown ones on the right, ">>" and "<<" between them, "保存" to write the list,
// "恢复原始" for the default list, "关闭". Below the lists, the warnings of the formula
// chosen on the left (pitfalls that run but compute something else than written). The
// tabs are rebuilt from the file afterwards by whoever opened it.
#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

#include "views/kline/IndicatorTabSettings.h"

class QLabel;
class QListWidget;
class QMessageBox;
class QTreeWidget;

namespace ostrel {

class IndicatorTabDialog : public QDialog {
 public:
  // path: the showformula.dat to edit.
  IndicatorTabDialog(const FormulaLibrary& library, std::string path, QWidget* parent = nullptr);

  const IndicatorTabSettings& settings() const { return settings_; }
  // The confirmation or failure shown after the last save; empty before one.
  QString lastNotice() const;

 private:
  void appendSelected();
  void removeSelected();
  void restoreDefaults();
  void save();
  void refillShown();
  void showWarnings();

  IndicatorTabSettings settings_;
  QTreeWidget* formulas_ = nullptr;
  QListWidget* shown_ = nullptr;
  QMessageBox* notice_ = nullptr;
  QLabel* warnings_ = nullptr;
  std::vector<QStringList> warningTexts_;  // per formula of the tree, read with the library
};

}  // namespace ostrel
