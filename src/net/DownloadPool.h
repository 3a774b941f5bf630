#pragma once
// The pool of download workers, all on one quote-server endpoint and one task queue.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/DownloadWorker.h"
#include "net/TaskQueue.h"

namespace ostrel {

class DownloadPool {
 public:
  DownloadPool(std::string host, std::uint16_t port, TaskQueue& queue);
  ~DownloadPool();  // stops the pool
  DownloadPool(const DownloadPool&) = delete;
  DownloadPool& operator=(const DownloadPool&) = delete;

  // Starts workerCount workers; when one cannot be started, none is kept and false is
  // returned. Without workers the queue answers every task at once as failed.
  bool start(int workerCount);
  // Stops every worker (none is waited for longer than 3000 ms), then answers every task
  // still waiting and refuses later ones.
  void stop();

  // Where the workers started later record their exchanges (null: nowhere).
  void setHealth(LinkHealth* health) { health_ = health; }

  std::size_t size() const { return workers_.size(); }

  // The number of workers a service starts: logical processors + 1.
  static int defaultWorkerCount();

 private:
  void stopWorkers();

  std::string host_;
  std::uint16_t port_;
  TaskQueue& queue_;
  std::vector<std::unique_ptr<DownloadWorker>> workers_;
  LinkHealth* health_ = nullptr;
};

}  // namespace ostrel
