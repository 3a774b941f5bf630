#pragma once
// The settings dialog of the indicator tabs ("常用指标设置-指标标签"): every formula on the
// left, the shown ones on the right, ">>" and "<<" between them, "保存" to write the list,
// "恢复原始" for the default list, "关闭". The tabs are rebuilt from the file afterwards by
// whoever opened it.
#include <QDialog>
#include <string>

#include "views/IndicatorTabSettings.h"

class QListWidget;
class QMessageBox;
class QTreeWidget;

namespace ostrel {

class IndicatorTabDialog : public QDialog {
 public:
  // path: the showformula.dat to edit (empty: the data directory's).
  IndicatorTabDialog(const FormulaLibrary& library, std::string path = {}, QWidget* parent = nullptr);

  const IndicatorTabSettings& settings() const { return settings_; }
  // The confirmation or failure shown after the last save; empty before one.
  QString lastNotice() const;

 private:
  void appendSelected();
  void removeSelected();
  void restoreDefaults();
  void save();
  void refillShown();

  IndicatorTabSettings settings_;
  QTreeWidget* formulas_ = nullptr;
  QListWidget* shown_ = nullptr;
  QMessageBox* notice_ = nullptr;
};

}  // namespace ostrel
