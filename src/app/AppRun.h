#pragma once
// The run of the program: the process-wide objects, the login window with the start-up
// synchronisation, the main frame, the re-login loop (each login gets a fresh store and
// quote service, each frame's close destroys them), and the teardown in its fixed order.
// A session may also run on the local files alone (脱机浏览): its store asks no server.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/StartupDialog.h"
#include "net/ServiceSettings.h"

class QApplication;

namespace ostrel {

class DataSource;
class MainFrame;
class StartupThread;
struct FrameServices;

struct AppOptions {
  std::string dataDir;  // empty: the default data root (next to the program, or the XDG data folder)
  std::string config;   // empty: run.ini next to the program, or in the XDG config folder
  // --web, --host, --port; each one set wins over the Service section of run.ini.
  ServiceSettings service;
  bool offline = false;  // the first session runs on the local files, without the login window
};

// Prepares the data directory; false when it cannot be made or written.
bool prepareSession(const AppOptions& options);
// Tells the user, in a message box and on stderr, that the data root cannot be used.
void showDataRootError();

// The steps of a run that differ between the program and its tests.
struct RunSteps {
  // The login window with the start-up synchronisation: Ready with the session's store
  // made (thread then holds the background downloads), Offline for a session on the
  // local files, or Quit.
  std::function<StartupOutcome(std::unique_ptr<StartupThread>& thread)> login;
  // The services of a new frame (the chart's engine and library among them). A session
  // on the local files passes the source its store asks, which refuses every request.
  std::function<FrameServices(DataSource* offline)> services;
  // A message box titled "提示".
  std::function<void(const std::string& text)> tell;
  // Shows the frame and runs the event loop until it closes; the run's exit code.
  std::function<int(MainFrame& frame)> exec;
};

// Makes the process-wide objects in their order, runs login and frames until a frame
// closes without asking for a re-login or a login is cancelled, then tears everything
// down: the frame's jobs, the background downloads, the quote service, the frame, the
// store, and last the process-wide objects. A session on the local files loads them
// without a server; a folder without a code list is told and the login window comes
// again.
int runClient(const RunSteps& steps);

// Shows the windows and runs the event loop; the program's exit code.
int runApp(const AppOptions& options, QApplication& app);

}  // namespace ostrel
