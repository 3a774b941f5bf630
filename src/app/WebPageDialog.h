#pragma once
// The modal web-page dialog: an embedded browser that first shows a local page
// "正在下载，请等待......" and then goes to the address. When the browser engine cannot
// start or its page process dies, the dialog shows the error as text instead. It shows
// only the service's own pages (see ServiceWebPage); an address elsewhere is not loaded.
#include <QDialog>
#include <QUrl>
#include <functional>
#include <string>

class QLabel;
class QStackedLayout;
class QWebEngineView;

namespace ostrel {

class ServiceWebPage;

inline constexpr int kWebDialogDefaultWidth = 720;
inline constexpr int kWebDialogDefaultHeight = 520;
inline constexpr const char* kWebDialogWaitingText = "正在下载，请等待......";
inline constexpr const char* kWebDialogRefusedText = "此地址不是本服务的网页，不在此打开：\n%1";

// Sets what the browser engine needs before the QApplication exists: shared OpenGL
// contexts and, when the program runs as root (Chromium refuses its sandbox then), the
// engine without its sandbox. Harmless when called again; the dialog calls it itself before
// its first view.
void prepareWebEngine();

class WebPageDialog : public QDialog {
 public:
  // serviceBase: the web base address whose host the dialog's pages must be on.
  WebPageDialog(const QString& title, const QUrl& url, const std::string& serviceBase,
                QSize size = {kWebDialogDefaultWidth, kWebDialogDefaultHeight}, QWidget* parent = nullptr);

  const QUrl& address() const { return url_; }
  // True once the local waiting page was shown and navigation to the address began.
  bool navigationStarted() const { return navigationStarted_; }
  // The error text shown in place of the page, empty while the browser works.
  QString errorText() const;
  QWebEngineView* view() const { return view_; }
  ServiceWebPage* page() const { return page_; }

  // Called after each finished load of the address (ok false for a failed load).
  void setOnLoaded(std::function<void(bool ok)> onLoaded) { onLoaded_ = std::move(onLoaded); }

 private:
  void showError(const QString& text);

  QUrl url_;
  QWebEngineView* view_ = nullptr;
  ServiceWebPage* page_ = nullptr;
  QLabel* error_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  bool navigationStarted_ = false;
  std::function<void(bool)> onLoaded_;
};

}  // namespace ostrel
