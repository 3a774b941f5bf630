#include "net/DownloadPool.h"

#include <exception>
#include <thread>

#include "platform/Trace.h"

namespace ostrel {

DownloadPool::DownloadPool(std::string host, std::uint16_t port, TaskQueue& queue)
    : host_(std::move(host)), port_(port), queue_(queue) {}

DownloadPool::~DownloadPool() { stop(); }

int DownloadPool::defaultWorkerCount() {
  const unsigned processors = std::thread::hardware_concurrency();
  return static_cast<int>(processors == 0 ? 1 : processors) + 1;
}

bool DownloadPool::start(int workerCount) {
  // Without workers nothing would ever answer a queued task: answer each at once instead.
  if (workerCount <= 0) queue_.close();
  for (int i = 0; i < workerCount; ++i) {
    auto worker = std::make_unique<DownloadWorker>(host_, port_, queue_);
    worker->connection().setHealth(health_);
    try {
      worker->start(false);
    } catch (const std::exception&) {
      stopWorkers();
      queue_.close();
      return false;
    }
    workers_.push_back(std::move(worker));
  }
  return true;
}

void DownloadPool::stopWorkers() {
  // Every worker is told first, so their receives break together and the waits overlap.
  for (auto& worker : workers_) worker->requestStopNow();
  for (auto& worker : workers_) {
    if (!worker->waitForEnd()) {
      // A thread cannot be killed: leave the worker (and its connection) to the thread,
      // which ends as soon as its callback returns, rather than free them under it.
      trace("download worker did not stop in time\n");
      (void)worker.release();
    }
  }
  workers_.clear();
}

void DownloadPool::stop() {
  stopWorkers();
  queue_.close();
}

}  // namespace ostrel
