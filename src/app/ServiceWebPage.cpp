#include "app/ServiceWebPage.h"

#include <QTimer>
#include <QWebEngineView>

#include "app/OtherSiteLink.h"
#include "net/ServiceLink.h"

namespace ostrel {

ServiceWebPage::ServiceWebPage(std::string serviceBase, QObject* parent)
    : QWebEnginePage(parent), serviceBase_(std::move(serviceBase)) {}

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
