#pragma once
// The run of the program: the process-wide objects, the login window with the start-up
// synchronisation (again after a failure the user chose to retry), the K-line window, and
// the teardown in its fixed order.
#include <cstdint>
#include <string>
#include <vector>

class QApplication;

namespace ostrel {

struct AppOptions {
  std::string dataDir;  // empty: the default data root (next to the program, or the XDG data folder)
  std::string host;     // empty: the built-in quote-server address
  int port = 0;         // 0: probe the usual ports
  std::string config;   // empty: run.ini next to the program, or in the XDG config folder
  std::string web;      // empty: the built-in web service address
};

// Prepares the data directory and the session values; false when the data directory
// cannot be made or written.
bool prepareSession(const AppOptions& options);
// Tells the user, in a message box and on stderr, that the data root cannot be used.
void showDataRootError();
std::vector<std::uint16_t> quotePortsOf(const AppOptions& options);

// Shows the windows and runs the event loop; the program's exit code.
int runApp(const AppOptions& options, QApplication& app);

}  // namespace ostrel
