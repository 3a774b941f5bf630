#pragma once
// A download worker: takes the newest task from the queue, runs it on its own quote
// connection and answers its callback; sleeps 40 ms while the queue is empty.
#include <cstdint>
#include <string>

#include "net/QuoteConnection.h"
#include "net/TaskQueue.h"
#include "platform/WorkerThread.h"

namespace ostrel {

class DownloadWorker : public WorkerThread {
 public:
  static constexpr int kIdleSleepMs = 40;
  static constexpr int kStopWaitMs = 3000;

  DownloadWorker(std::string host, std::uint16_t port, TaskQueue& queue);
  ~DownloadWorker() override;

  // Sets the stop flags of the thread and of its connection; a receive in progress fails
  // at once. Does not wait.
  void requestStopNow();
  // Waits up to kStopWaitMs for the thread to end; false when it did not.
  bool waitForEnd();

  QuoteConnection& connection() { return connection_; }

 protected:
  void run() override;

 private:
  QuoteConnection connection_;
  TaskQueue& queue_;
};

}  // namespace ostrel
