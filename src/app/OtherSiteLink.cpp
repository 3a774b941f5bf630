/*
 * Asks the user before opening a link to another site, then opens it in the system browser. Hooks
 * installed through setOtherSiteHooks replace the question box, the browser, or both.
 */
#include "app/OtherSiteLink.h"

#include <QDesktopServices>
#include <QMessageBox>

namespace ostrel {
namespace {

OtherSiteHooks& hooks() {
  // A function-local static, so it is created on first use.
  static OtherSiteHooks installed;
  return installed;
}

}  // namespace

bool openOtherSite(QWidget* parent, const QUrl& url) {
  const QString question = QString::fromUtf8(kOtherSiteQuestion).arg(url.toString());
  // Only an explicit Yes opens the link; No is the box's default button.
  const bool agreed = hooks().ask ? hooks().ask(question)
                                  : QMessageBox::question(parent, QString::fromUtf8(kOtherSiteTitle), question,
                                                          QMessageBox::Yes | QMessageBox::No,
                                                          QMessageBox::No) == QMessageBox::Yes;
  if (!agreed) return false;
  if (hooks().open) {
    hooks().open(url);
  } else {
    QDesktopServices::openUrl(url);
  }
  return true;
}

void setOtherSiteHooks(OtherSiteHooks installed) { hooks() = std::move(installed); }

}  // namespace ostrel
