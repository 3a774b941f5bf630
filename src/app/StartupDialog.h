#pragma once
// The start-up window: runs the start-up synchronisation on its own thread with a
// progress bar, the long text of each step and the short step text. It ends accepted once
// the local database is usable (the thread then goes on with the background downloads),
// rejected when cancelled or when the sequence failed.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "app/StartupThread.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ostrel {

class StartupDialog : public QDialog {
 public:
  explicit StartupDialog(std::vector<std::uint16_t> ports, QWidget* parent = nullptr);
  ~StartupDialog() override;

  // The quote ports the sequence probes; before begin() only.
  void setQuotePorts(std::vector<std::uint16_t> ports);
  // Starts the sequence; the dialog ends by itself when it is over.
  void begin();
  // True when the sequence ran to its end (false after a failure or a cancel).
  bool succeeded() const { return succeeded_; }
  bool cancelRequested() const { return cancelled_; }
  // The thread that goes on with the background downloads; whoever closes the session
  // stops it before the data store goes away.
  std::unique_ptr<StartupThread> takeThread();

  int progress() const;
  QString longText() const;
  QString shortText() const;

  // Called from the start-up thread.
  void postStep(int percent, const std::string& longText, const std::string& shortText);
  void postFinished(bool ok);

 protected:
  void reject() override;
  // The login window shows this progress below its own controls and is cancelled through
  // its own buttons, Esc and the close box, so it hides this button.
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QProgressBar* bar_;
  QLabel* status_;
  QLabel* step_;
  QPushButton* cancel_;
  std::unique_ptr<StartupThread> thread_;
  bool cancelled_ = false;
  bool running_ = false;
  bool succeeded_ = false;
};

// Ready: a session with the server; Offline: a session on the local files alone (脱机浏览).
enum class StartupOutcome { Ready, Offline, Quit };

// The start-up window until the database is usable or the user gives up. A failed
// sequence asks "下载或加载数据失败，是否退出程序": Yes quits, No shows the start-up window
// again with a fresh store and quote service, so that the port probe runs again. On Ready,
// thread holds the thread that goes on with the background downloads.
StartupOutcome runStartup(const std::vector<std::uint16_t>& ports, std::unique_ptr<StartupThread>& thread);

}  // namespace ostrel
