#include "app/StartupDialog.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/StartupThread.h"
#include "platform/SessionValues.h"

namespace ostrel {

namespace {
constexpr int kDialogWidth = 420;
constexpr const char* kFirstStepText = "登录进度:30%";
}  // namespace

StartupDialog::StartupDialog(std::vector<std::uint16_t> ports, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(defaults::kWindowTitle));
  setMinimumWidth(kDialogWidth);
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel(this);
  step_ = new QLabel(QString::fromUtf8(kFirstStepText), this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  cancel_ = new QPushButton(QString::fromUtf8("取消"), this);
  layout->addWidget(status_);
  layout->addWidget(bar_);
  layout->addWidget(step_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  connect(cancel_, &QPushButton::clicked, this, &StartupDialog::reject);
  thread_ = std::make_unique<StartupThread>(this, std::move(ports));
}

StartupDialog::~StartupDialog() {
  if (thread_) {
    thread_->detachDialog();
    stopStartupThread(thread_);
  }
}

void StartupDialog::begin() {
  running_ = true;
  thread_->start(false);
}

std::unique_ptr<StartupThread> StartupDialog::takeThread() {
  if (thread_) thread_->detachDialog();
  return std::move(thread_);
}

int StartupDialog::progress() const { return bar_->value(); }
QString StartupDialog::longText() const { return status_->text(); }
QString StartupDialog::shortText() const { return step_->text(); }

void StartupDialog::postStep(int percent, const std::string& longText, const std::string& shortText) {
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
    cancelled_ = true;
    thread_->requestCancel();
    cancel_->setEnabled(false);
    return;
  }
  QDialog::reject();
}

}  // namespace ostrel
