#pragma once
// A fixed number of threads taking tasks in arrival order from a bounded waiting line. A
// task that finds the line full is refused at once, so a burst costs a quick refusal
// instead of memory and ever longer waits.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

class WorkerPool {
 public:
  WorkerPool(std::size_t threads, std::size_t maxWaiting);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the waiting line is full or the pool is shut down; the task is dropped.
  bool tryPost(std::function<void()> task);
  // Lets running tasks finish, drops the waiting ones and joins the threads.
  void shutdown();

 private:
  void work();

  const std::size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace ostrel
