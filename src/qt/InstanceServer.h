#pragma once
// The running client's end of the instance channel: a second start connects, asks it to
// show itself, and ends once the answer comes. The answer goes out from the UI thread, so
// a client whose UI thread is stuck does not answer, and the second start knows it.
#include <QLocalServer>
#include <functional>
#include <string>

class QWindow;

namespace ostrel {

// The window a second start should bring forward: the modal window when one runs (the
// login window, a message box), else the focused window, else the first visible
// top-level window; null before any window is shown.
QWindow* frontWindow();
// Restores, raises and activates frontWindow(), if there is one.
void bringToFront();

class InstanceServer {
 public:
  // Listens at `path` for this user only. The caller holds the instance lock, so a socket
  // file already there is one left by a run that ended, and is replaced.
  explicit InstanceServer(const std::string& path, std::function<void()> show = bringToFront);
  bool listening() const { return server_.isListening(); }

 private:
  void accept();

  QLocalServer server_;
  std::function<void()> show_;
};

}  // namespace ostrel
