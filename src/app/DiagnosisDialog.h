#pragma once
// The trend diagnosis dialog: the stock's code and name, "诊断" asks the web service for a
// verdict on it and shows it after a short progress run, "关闭" ends the dialog. The
// request runs off the UI thread; the buttons stay disabled until the verdict shows.
#include <QDialog>
#include <QTimer>

#include "app/AnalysisWindows.h"
#include "views/lists/TrendDiagnosisKinds.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace ostrel {

class DiagnosisDialog : public QDialog {
 public:
  DiagnosisDialog(const DiagnosisKind& kind, AnalysisContext context, QWidget* parent = nullptr);

  // "诊断".
  void diagnose();
  // The outcome of the request: a non-empty body runs the progress and then shows it;
  // anything else shows the unclear-trend text at once.
  void showReply(bool fetched, const std::string& body);
  // True from a press until the result shows.
  bool busy() const { return busy_; }

  QLabel* codeLabel() const { return code_; }
  QLabel* nameLabel() const { return name_; }
  QTextEdit* resultArea() const { return result_; }
  QProgressBar* progressBar() const { return progress_; }
  QPushButton* diagnoseButton() const { return diagnose_; }
  QPushButton* closeButton() const { return close_; }

 private:
  void step();
  void finish(const QString& text);

  const DiagnosisKind& kind_;
  AnalysisContext context_;
  bool busy_ = false;
  int steps_ = 0;
  QString verdict_;
  QTimer progressTimer_;
  QLabel* code_ = nullptr;
  QLabel* name_ = nullptr;
  QTextEdit* result_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* diagnose_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace ostrel
