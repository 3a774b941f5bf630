#pragma once
// The modal web-page dialog: an embedded browser that first shows a local page
// "正在下载，请等待......" and then goes to the address. When the browser engine cannot
// start or its page process dies, the dialog shows the error as text instead.
#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QStackedLayout;
class QWebEngineView;

namespace ostrel {

inline constexpr int kWebDialogDefaultWidth = 720;
inline constexpr int kWebDialogDefaultHeight = 520;
inline constexpr const char* kWebDialogWaitingText = "正在下载，请等待......";

// Sets what the browser engine needs before the QApplication exists: shared OpenGL
// contexts and, when the program runs as root (Chromium refuses its sandbox then), the
// engine without its sandbox. Harmless when called again; the dialog calls it itself before
// its first view.
void prepareWebEngine();

class WebPageDialog : public QDialog {
 public:
  WebPageDialog(const QString& title, const QUrl& url, QSize size = {kWebDialogDefaultWidth, kWebDialogDefaultHeight},
                QWidget* parent = nullptr);

  const QUrl& address() const { return url_; }
  // True once the local waiting page was shown and navigation to the address began.
  bool navigationStarted() const { return navigationStarted_; }
  // The error text shown in place of the page, empty while the browser works.
  QString errorText() const;
  QWebEngineView* view() const { return view_; }

  // Called after each finished load of the address (ok false for a failed load).
  void setOnLoaded(std::function<void(bool ok)> onLoaded) { onLoaded_ = std::move(onLoaded); }

 private:
  void showError(const QString& text);

  QUrl url_;
  QWebEngineView* view_ = nullptr;
  QLabel* error_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  bool navigationStarted_ = false;
  std::function<void(bool)> onLoaded_;
};

}  // namespace ostrel
