/*
 * Runs a derived class's onStart, run and onExit on one std::thread, and lets other threads stop
 * it, wait for it or forget it. handleMutex_ guards the thread handle and the current Completion;
 * each start makes a fresh Completion that the body signals when it ends, and join and isRunning
 * read it. The handle is moved out under the lock before any join, so a body ending with
 * deleteOnExit can take the same lock in forgetThread.
 */
#include "platform/WorkerThread.h"

#include <chrono>

namespace ostrel {

WorkerThread::~WorkerThread() {
  // A derived class stops its thread in its own destructor; here we only make sure no
  // joinable std::thread is destroyed (which would end the process).
  std::thread thread;
  {
    std::lock_guard lock(handleMutex_);
    thread = std::move(thread_);
  }
  if (!thread.joinable()) return;
  // Destroyed from its own body, the thread cannot join itself, so it is detached.
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();
  } else {
    requestStop();
    thread.join();
  }
}

void WorkerThread::start(bool deleteOnExit) {
  std::lock_guard lock(handleMutex_);
  if (thread_.joinable()) throw ThreadAlreadyRunning();
  // e.g. 1500 ms on the steady clock gives 15000000.
  startTime_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() *
               10000;
  deleteOnExit_ = deleteOnExit;
  stopRequested_.store(false, std::memory_order_release);
  // A new Completion for each run, so each run's finished flag and waiters are its own.
  completion_ = std::make_shared<Completion>();
  thread_ = std::thread(&WorkerThread::threadProc, this, completion_);
}

void WorkerThread::threadProc(WorkerThread* self, std::shared_ptr<Completion> completion) {
  // Copied before the body runs, since with deleteOnExit self no longer exists by the end of
  // finish.
  const bool deleteOnExit = self->deleteOnExit_;
  auto finish = [&] {
    if (deleteOnExit) {
      self->forgetThread();
      // completion is held by this function's own shared_ptr, so signalling it after the delete is
      // still valid.
      delete self;
    }
    std::lock_guard lock(completion->mutex);
    completion->finished = true;
    completion->done.notify_all();
  };
  try {
    self->onStart();
  } catch (...) {
    // A failing onStart skips run and onExit; exceptions thrown from those two are swallowed.
    finish();
    return;
  }
  try {
    self->run();
  } catch (...) {
  }
  try {
    self->onExit();
  } catch (...) {
  }
  finish();
}

void WorkerThread::forgetThread() {
  std::lock_guard lock(handleMutex_);
  if (thread_.joinable()) thread_.detach();
  completion_.reset();
}

void WorkerThread::stop() {
  requestStop();
  std::thread thread;
  {
    std::lock_guard lock(handleMutex_);
    thread = std::move(thread_);
    completion_.reset();
  }
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) {
    thread.detach();  // a body cannot wait for itself
  } else {
    thread.join();
  }
}

bool WorkerThread::join(int milliseconds) {
  std::shared_ptr<Completion> completion;
  {
    std::lock_guard lock(handleMutex_);
    if (!thread_.joinable()) return true;
    completion = completion_;
  }
  bool finished = false;
  // Called from its own body, join does not wait: finished stays false and the thread is detached.
  if (completion && thread_.get_id() != std::this_thread::get_id()) {
    std::unique_lock lock(completion->mutex);
    // A negative time counts as zero.
    finished = completion->done.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)),
                                         [&] { return completion->finished; });
  }
  std::lock_guard lock(handleMutex_);
  if (!thread_.joinable()) return finished;
  if (finished) {
    thread_.join();
  } else {
    thread_.detach();
  }
  completion_.reset();
  return finished;
}

bool WorkerThread::isRunning() const {
  std::lock_guard lock(handleMutex_);
  if (!thread_.joinable() || !completion_) return false;
  std::lock_guard doneLock(completion_->mutex);
  return !completion_->finished;
}

}  // namespace ostrel
