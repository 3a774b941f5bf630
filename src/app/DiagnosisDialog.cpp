/*
 * Asks a web service for a trend verdict on the context's current stock and shows it. diagnose
 * checks for a refusal, marks the dialog busy, disables both buttons, sets the progress bar to
 * fixed stages and starts a background fetch. showReply either finishes at once with
 * diagnosisResult's text, or keeps the body while progressTimer_ advances the bar. After
 * kProgressSteps ticks, step shows the body. finish is the one place that shows a result, fills
 * the bar, enables the buttons and clears busy_.
 */
#include "app/DiagnosisDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/WebFetch.h"
#include "net/RankingReplies.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

constexpr const char* kResultFont = "宋体";
constexpr int kResultFontSize = 14;
constexpr QRgb kResultColor = qRgb(0, 0, 255);
constexpr int kDialogWidth = 420;
constexpr int kDialogHeight = 300;

}  // namespace

DiagnosisDialog::DiagnosisDialog(const DiagnosisKind& kind, AnalysisContext context, QWidget* parent)
    : QDialog(parent), kind_(kind), context_(std::move(context)) {
  setWindowTitle(QString::fromUtf8(kind.title));
  // With no current stock, both labels stay empty.
  code_ = new QLabel(context_.currentStock != 0 ? QString::fromStdString(context_.currentCode) : QString(), this);
  name_ = new QLabel(context_.currentStock != 0 ? QString::fromStdString(context_.currentName) : QString(), this);
  result_ = new QTextEdit(this);
  result_->setReadOnly(true);
  QFont font(QString::fromUtf8(kResultFont));
  font.setPixelSize(kResultFontSize);
  result_->setFont(font);
  QPalette palette = result_->palette();
  palette.setColor(QPalette::Text, QColor(kResultColor));
  result_->setPalette(palette);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, kProgressDone);
  progress_->setValue(0);
  diagnose_ = new QPushButton(QString::fromUtf8(kDiagnoseButton), this);
  diagnose_->setDefault(true);
  close_ = new QPushButton(QString::fromUtf8(kCloseButton), this);
  connect(diagnose_, &QPushButton::clicked, this, &DiagnosisDialog::diagnose);
  // Close rejects the dialog, but it is disabled while busy.
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  progressTimer_.setInterval(kProgressStepMs);
  connect(&progressTimer_, &QTimer::timeout, this, &DiagnosisDialog::step);

  auto* labels = new QGridLayout;
  labels->addWidget(new QLabel(QString::fromUtf8(kDiagnosisCodeLabel), this), 0, 0);
  labels->addWidget(code_, 0, 1);
  labels->addWidget(new QLabel(QString::fromUtf8(kDiagnosisNameLabel), this), 1, 0);
  labels->addWidget(name_, 1, 1);
  labels->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(diagnose_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(labels);
  layout->addWidget(result_, 1);
  layout->addWidget(progress_);
  layout->addWidget(new QLabel(QString::fromUtf8(kDiagnosisNote), this));
  layout->addLayout(buttons);
  resize(kDialogWidth, kDialogHeight);
}

void DiagnosisDialog::diagnose() {
  // Presses while a request or a progress run is under way are ignored.
  if (busy_) return;
  // A refusal is shown without entering the busy state, so both buttons stay enabled.
  if (const auto refusal = diagnosisRefusal(context_.currentStock)) {
    result_->setPlainText(QString::fromStdString(*refusal));
    return;
  }
  busy_ = true;
  diagnose_->setEnabled(false);
  close_->setEnabled(false);
  progress_->show();
  result_->setPlainText(QString::fromUtf8(kCalculatingText));
  progress_->setValue(kProgressAccepted);
  const std::string address = diagnosisAddress(context_.webBase, kind_, context_.currentStock);
  tracef("trend url = %s\n", address.c_str());
  progress_->setValue(kProgressAddressed);
  fetchInBackground(this, address, context_.http,
                    [this](bool fetched, const std::string& body) { showReply(fetched, body); });
}

void DiagnosisDialog::showReply(bool fetched, const std::string& body) {
  // A failed fetch or an empty body skips the progress run and finishes at once.
  if (!fetched || body.empty()) {
    finish(QString::fromUtf8(diagnosisResult(fetched, body)));
    return;
  }
  // The verdict is shown as received, after the progress has run.
  verdict_ = QString::fromUtf8(body);
  progress_->setValue(kProgressVerdict);
  // Each run counts its steps from zero.
  steps_ = 0;
  progressTimer_.start();
}

void DiagnosisDialog::step() {
  progress_->setValue(progress_->value() + kProgressStep);
  // The bar grows by kProgressStep on each tick, and the timer stops after kProgressSteps ticks.
  if (++steps_ < kProgressSteps) return;
  progressTimer_.stop();
  progress_->hide();
  finish(verdict_);
}

void DiagnosisDialog::finish(const QString& text) {
  result_->setPlainText(text);
  // The bar is filled even when finishing early; only step hides it.
  progress_->setValue(kProgressDone);
  diagnose_->setEnabled(true);
  close_->setEnabled(true);
  busy_ = false;
}

}  // namespace ostrel
