#pragma once
// The one thread class: the download workers, the cache pool thread and the main
// window's main thread derive from it. Stopping is cooperative: run() polls
// stopRequested(), and stop() waits for the body to end.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace ostrel {

// Thrown by start() when the thread is already running; carries the integer 1.
struct ThreadAlreadyRunning : std::runtime_error {
  ThreadAlreadyRunning() : std::runtime_error("thread already running") {}
  int code = 1;
};

class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  virtual ~WorkerThread();

  // Starts the body on a new thread. With deleteOnExit the thread deletes this object
  // when it ends (the object must then come from new). Throws ThreadAlreadyRunning
  // while a started thread is still known.
  void start(bool deleteOnExit);

  // Sets the stop flag and waits, without a time limit, for the thread to end.
  virtual void stop();

  // True when no thread is known or it ended within the time; otherwise the thread is
  // forgotten (left to end on its own) and false is returned.
  bool join(int milliseconds);

  bool stopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
  void requestStop() { stopRequested_.store(true, std::memory_order_release); }
  bool isRunning() const;
  // Steady-clock milliseconds at start multiplied by 10000.
  std::int64_t startTime() const { return startTime_; }

  static constexpr int kExitCode = 123;

 protected:
  virtual void onStart() {}
  virtual void onExit() {}
  virtual void run() = 0;

 private:
  struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
  };

  static void threadProc(WorkerThread* self, std::shared_ptr<Completion> completion);
  void forgetThread();

  mutable std::mutex handleMutex_;
  std::thread thread_;
  std::shared_ptr<Completion> completion_;
  std::atomic<bool> stopRequested_{false};
  bool deleteOnExit_ = false;
  std::int64_t startTime_ = 0;
};

}  // namespace ostrel
