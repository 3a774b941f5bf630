#pragma once
// The start-up synchronisation on its own thread, reporting to the start-up window. After
// a successful sequence it goes on with the background downloads, which stop between
// their steps once a stop or a cancel is requested.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/StartupSync.h"
#include "platform/WorkerThread.h"

namespace ostrel {

class StartupDialog;

class StartupThread : public WorkerThread, public SyncProgress {
 public:
  StartupThread(StartupDialog* dialog, std::vector<std::uint16_t> ports);
  ~StartupThread() override;

  void step(int percent, const std::string& longText, const std::string& shortText) override;
  bool cancelled() override { return cancelled_.load() || stopRequested(); }
  void requestCancel() { cancelled_.store(true); }

  // The window goes away before the thread; it is told nothing after that.
  void detachDialog();

 protected:
  void run() override;

 private:
  std::mutex dialogMutex_;
  StartupDialog* dialog_;
  std::atomic<bool> cancelled_{false};
  std::vector<std::uint16_t> ports_;
};

// Stops the thread at the next step of its background downloads and waits for it.
void stopStartupThread(std::unique_ptr<StartupThread>& thread);

}  // namespace ostrel
