/*
 * Shows start-up progress while a StartupThread it owns runs the sequence. The thread reports
 * through postStep and postFinished, which queue their work onto the dialog's thread; postFinished
 * is what ends the dialog. A cancel while the sequence runs only asks the thread to stop, so the
 * dialog closes when the thread reports back. runStartup repeats the dialog until the sequence
 * succeeds, the user cancels, or the user chooses to quit after a failure.
 */
#include "app/StartupDialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/StartupThread.h"
#include "market/MarketDataStore.h"
#include "net/QuoteService.h"
#include "platform/SessionValues.h"

namespace ostrel {

namespace {
constexpr int kDialogWidth = 420;
constexpr const char* kFirstStepText = "登录进度:30%";
constexpr const char* kFailureText = "下载或加载数据失败，是否退出程序";
constexpr const char* kFailureTitle = "提示";
}  // namespace

StartupDialog::StartupDialog(std::vector<std::uint16_t> ports, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(defaults::kWindowTitle));
  setMinimumWidth(kDialogWidth);
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  step_ = new QLabel(QString::fromUtf8(kFirstStepText), this);
  bar_ = new QProgressBar(this);
  // The bar holds the percent passed to postStep.
  bar_->setRange(0, 100);
  bar_->setValue(0);
  cancel_ = new QPushButton(QString::fromUtf8("取消"), this);
  layout->addWidget(status_);
  layout->addWidget(bar_);
  layout->addWidget(step_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  connect(cancel_, &QPushButton::clicked, this, &StartupDialog::reject);
  // The thread is created here but started only by begin.
  thread_ = std::make_unique<StartupThread>(this, std::move(ports));
}

StartupDialog::~StartupDialog() {
  // Detaching first, under the thread's mutex, means no post reaches this object once destruction
  // has begun; stopStartupThread then waits for the thread.
  if (thread_) {
    thread_->detachDialog();
    stopStartupThread(thread_);
  }
}

void StartupDialog::setQuotePorts(std::vector<std::uint16_t> ports) {
  // Ignored once begin ran, because the running thread already holds its own copy of the ports.
  if (running_) return;
  thread_ = std::make_unique<StartupThread>(this, std::move(ports));
}

void StartupDialog::begin() {
  running_ = true;
  thread_->start(false);
}

std::unique_ptr<StartupThread> StartupDialog::takeThread() {
  // Detached because the thread goes on with its background work after this dialog is gone.
  if (thread_) thread_->detachDialog();
  return std::move(thread_);
}

int StartupDialog::progress() const { return bar_->value(); }
QString StartupDialog::longText() const { return status_->text(); }
QString StartupDialog::shortText() const { return step_->text(); }

void StartupDialog::postStep(int percent, const std::string& longText, const std::string& shortText) {
  // The strings are converted on the calling thread and captured by value, so the queued call
  // touches the widgets only on the dialog's thread.
  QString longQ = QString::fromStdString(longText), shortQ = QString::fromStdString(shortText);
  QMetaObject::invokeMethod(
      this,
      [this, percent, longQ, shortQ] {
        status_->setText(longQ);
        bar_->setValue(percent);
        step_->setText(shortQ);
      },
      Qt::QueuedConnection);
}

void StartupDialog::postFinished(bool ok) {
  QMetaObject::invokeMethod(
      this,
      [this, ok] {
        // Clearing running_ lets a later cancel close at once; a failure calls QDialog::reject
        // directly so the cancel handling in the override is skipped.
        running_ = false;
        succeeded_ = ok;
        if (ok) accept();
        else QDialog::reject();
      },
      Qt::QueuedConnection);
}

void StartupDialog::reject() {
  // While the sequence runs a cancel only raises the flag; the sequence sees it at its
  // next step and the dialog ends when it reports.
  if (running_) {
    // The button is disabled so the cancel is requested once; the dialog stays open until
    // postFinished.
    cancelled_ = true;
    thread_->requestCancel();
    cancel_->setEnabled(false);
    return;
  }
  QDialog::reject();
}

StartupOutcome runStartup(const std::vector<std::uint16_t>& ports, std::unique_ptr<StartupThread>& thread) {
  for (;;) {
    // Each pass builds a new dialog and thread; the dialog is destroyed at the end of the pass.
    StartupDialog dialog(ports);
    dialog.begin();
    dialog.show();
    dialog.exec();
    if (dialog.succeeded()) {
      thread = dialog.takeThread();
      return StartupOutcome::Ready;
    }
    // Read before the thread is taken, because the dialog is left for destruction after that.
    const bool cancelled = dialog.cancelRequested();
    std::unique_ptr<StartupThread> finished = dialog.takeThread();
    // The thread is stopped and waited for here, so nothing still uses the store or quote service
    // when they are destroyed below.
    stopStartupThread(finished);
    if (cancelled) return StartupOutcome::Quit;
    auto answer = QMessageBox::question(nullptr, QString::fromUtf8(kFailureTitle), QString::fromUtf8(kFailureText),
                                        QMessageBox::Yes | QMessageBox::No);
    // Any answer other than No, including closing the box, quits.
    if (answer != QMessageBox::No) return StartupOutcome::Quit;
    QuoteService::destroy();
    MarketDataStore::destroy();
  }
}

}  // namespace ostrel
