#include "app/ServiceWebPage.h"

#include <QSslCertificate>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineView>

#include "app/OtherSiteLink.h"
#include "net/ServiceLink.h"
#include "net/TrustedCertificate.h"

namespace ostrel {

namespace {

// A service page whose certificate is the very one the client was told to trust (a
// service with a certificate of its own) is shown; every other certificate error stands.
bool isTrustedServiceCertificate(const std::string& serviceBase, const QWebEngineCertificateError& error) {
  const std::string trusted = trustedCertificateFile();
  const QList<QSslCertificate> chain = error.certificateChain();
  if (trusted.empty() || chain.isEmpty()) return false;
  const ServiceLink link = resolveServiceLink(serviceBase, error.url().toString(QUrl::FullyEncoded).toStdString());
  if (link.target != LinkTarget::ServicePage) return false;
  const QList<QSslCertificate> known = QSslCertificate::fromPath(QString::fromStdString(trusted));
  return known.contains(chain.first());
}

}  // namespace

ServiceWebPage::ServiceWebPage(std::string serviceBase, QObject* parent)
    : QWebEnginePage(parent), serviceBase_(std::move(serviceBase)) {
  connect(this, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& error) {
    QWebEngineCertificateError answer = error;
    if (answer.isOverridable() && isTrustedServiceCertificate(serviceBase_, answer)) answer.acceptCertificate();
    else answer.rejectCertificate();
  });
}

bool ServiceWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (waitingPagePending_ && isMainFrame && url.scheme() == QLatin1String("data")) {
    waitingPagePending_ = false;
    return true;
  }
  const ServiceLink link = resolveServiceLink(serviceBase_, url.toString(QUrl::FullyEncoded).toStdString());
  if (link.target == LinkTarget::ServicePage) return true;
  if (link.target == LinkTarget::OtherSite && type == NavigationTypeLinkClicked && isMainFrame) {
    // Asked once this navigation has been turned down, not from inside the engine's call.
    QTimer::singleShot(0, this, [this, url] {
      QWidget* view = QWebEngineView::forPage(this);
      openOtherSite(view ? view->window() : nullptr, url);
    });
  }
  if (onRefused_) onRefused_(url);
  return false;
}

}  // namespace ostrel
