#include "net/DownloadWorker.h"

#include <chrono>
#include <thread>

namespace ostrel {

DownloadWorker::DownloadWorker(std::string host, std::uint16_t port, TaskQueue& queue)
    : connection_(std::move(host), port), queue_(queue) {}

DownloadWorker::~DownloadWorker() {
  requestStopNow();
  join(kStopWaitMs);
}

void DownloadWorker::requestStopNow() {
  requestStop();
  connection_.stop();
}

bool DownloadWorker::waitForEnd() { return join(kStopWaitMs); }

void DownloadWorker::run() {
  while (!stopRequested()) {
    std::optional<DownloadTask> task = queue_.take();
    if (!task) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kIdleSleepMs));
      continue;
    }
    RequestHeader request;
    request.code = static_cast<std::uint16_t>(task->code);
    request.id = task->id;
    request.begin = task->begin;
    request.end = task->end;
    ReplyHeader reply;
    const bool ok = connection_.run(request, nullptr, &reply);
    task->status = ok ? TaskStatus::Done : TaskStatus::Failed;
    if (ok) {
      task->begin = reply.begin;
      task->end = reply.end;
      task->encoding = reply.encoding;
    }
    // The payload lives in the connection's own buffer; no other request runs on this
    // connection, so it stays valid for the whole call.
    if (task->callback) task->callback(task->id, task->user, ok ? &connection_.defaultBuffer() : nullptr, ok);
  }
}

}  // namespace ostrel
