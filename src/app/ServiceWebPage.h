#pragma once
// The page of the web-page dialog: it goes only to the service's own pages (http or https
// on the host of the web base address). A link the user clicks to another site is offered
// to the system browser instead; every other navigation elsewhere (file:, view-source:,
// data:, a redirect or a script taking the page away) is refused. A service page signed by
// the certificate the client trusts (see TrustedCertificate) is shown.
#include <QWebEnginePage>
#include <functional>
#include <string>

namespace ostrel {

class ServiceWebPage : public QWebEnginePage {
 public:
  ServiceWebPage(std::string serviceBase, QObject* parent);

  // The dialog's own waiting page, set with setHtml, is let through once.
  void expectWaitingPage() { waitingPagePending_ = true; }
  // Called for each navigation refused here, after it was refused.
  void setOnRefused(std::function<void(const QUrl&)> onRefused) { onRefused_ = std::move(onRefused); }

  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  std::string serviceBase_;
  bool waitingPagePending_ = false;
  std::function<void(const QUrl&)> onRefused_;
};

}  // namespace ostrel
