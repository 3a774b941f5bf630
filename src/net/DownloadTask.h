#pragma once
// One queued request of the download engine, held by value.
#include <cstdint>

#include "net/DataSource.h"

namespace ostrel {

enum class TaskStatus : std::uint8_t { New = 0, Taken = 1, Done = 2, Failed = 4 };

struct DownloadTask {
  std::uint32_t code = 0;  // the low 16 bits are sent as the request code
  std::uint32_t id = 0;
  std::uint32_t begin = 0;  // after a successful exchange: the reply's begin
  std::uint32_t end = 0;    // after a successful exchange: the reply's end
  std::uint8_t encoding = 0;
  CompletionCallback callback = nullptr;
  void* user = nullptr;
  TaskStatus status = TaskStatus::New;

  // The one no-payload answer of a task that is not served.
  void answerFailed() const {
    if (callback) callback(id, user, nullptr, false);
  }
};

}  // namespace ostrel
