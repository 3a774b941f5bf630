#pragma once
// The bounded, newest-first queue of download tasks. Every task added is answered
// exactly once: by a worker, or here when it is a duplicate, evicted, cleared or refused.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "net/DownloadTask.h"

namespace ostrel {

class TaskQueue {
 public:
  static constexpr std::size_t kCapacity = 16;

  // Inserts at the front. A task whose code and id equal a waiting one is answered at once
  // instead; when the queue is full the task at the back is evicted and answered. After
  // close() every task is answered at once.
  void add(DownloadTask task);
  // The most recently added waiting task, marked taken and removed from the queue.
  std::optional<DownloadTask> take();
  // Answers and removes every waiting task.
  void clear();
  // Clears and refuses every later task, so that nothing added after shutdown is left
  // unanswered.
  void close();

  std::size_t size() const;

 private:
  mutable std::recursive_mutex mutex_;  // callbacks run under it and may add again
  std::deque<DownloadTask> tasks_;
  bool closed_ = false;
};

}  // namespace ostrel
