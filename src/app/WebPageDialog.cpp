/*
 * Runs a modal browser dialog that stacks an error label under a web view and switches to the
 * label whenever a page cannot be shown. The constructor first checks the address against the
 * service base; one that is refused gets the refusal text and is never loaded. Otherwise the view
 * loads the local waiting page, and the first loadFinished, which is that page's own, starts
 * navigation to the real address. Every later loadFinished goes to the onLoaded_ callback. A
 * render process that ends abnormally replaces the page with an error naming the exit code.
 */
#include "app/WebPageDialog.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QWebEngineView>
#include <cstdlib>

#include "app/ServiceWebPage.h"
#include "net/ServiceLink.h"

namespace ostrel {
namespace {

QString waitingPage() {
  return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                        "<body style=\"font-size:14px;margin:20px\">%1</body></html>")
      .arg(QString::fromUtf8(kWebDialogWaitingText));
}

}  // namespace

void prepareWebEngine() {
  // The attribute only takes effect before the application object exists, so it is skipped
  // afterwards. setenv with overwrite 0 keeps any value the environment already holds.
  if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Chromium will not run its sandbox as root; a user's program keeps it.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}

WebPageDialog::WebPageDialog(const QString& title, const QUrl& url, const std::string& serviceBase, QSize size,
                             QWidget* parent)
    : QDialog(parent), url_(url) {
  prepareWebEngine();  // before the first view starts the engine
  setWindowTitle(title);
  setModal(true);
  resize(size);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  error_ = new QLabel(this);
  error_->setWordWrap(true);
  error_->setAlignment(Qt::AlignCenter);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  stack_->addWidget(error_);

  view_ = new QWebEngineView(this);
  page_ = new ServiceWebPage(serviceBase, view_);
  view_->setPage(page_);
  stack_->addWidget(view_);
  stack_->setCurrentWidget(view_);
  // The fully encoded form is checked, the same form a navigation would use.
  if (resolveServiceLink(serviceBase, url_.toString(QUrl::FullyEncoded).toStdString()).target !=
      LinkTarget::ServicePage) {
    showError(QString::fromUtf8(kWebDialogRefusedText).arg(url_.toString()));
    return;
  }

  // navigationStarted_ separates the waiting page's load from the address's loads, so the callback
  // only ever sees loads of the address.
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
    if (!navigationStarted_) {
      // The waiting page is up: now go to the address.
      navigationStarted_ = true;
      view_->load(url_);
      return;
    }
    if (onLoaded_) onLoaded_(ok);
  });
  connect(view_, &QWebEngineView::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            showError(QStringLiteral("网页无法显示：浏览器进程意外结束（%1）。\n%2").arg(exitCode).arg(url_.toString()));
          });
  // Called before setHtml so the page object is told about the local load that is about to follow.
  page_->expectWaitingPage();
  view_->setHtml(waitingPage());
}

QString WebPageDialog::errorText() const { return stack_->currentWidget() == error_ ? error_->text() : QString(); }

void WebPageDialog::showError(const QString& text) {
  error_->setText(text);
  stack_->setCurrentWidget(error_);
  // No callback can be set yet when the constructor refuses an address, so that path reports to no
  // one; later errors do reach it.
  if (onLoaded_) onLoaded_(false);
}

}  // namespace ostrel
