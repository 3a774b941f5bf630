#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using namespace std::chrono_literals;

// Records the order of its hooks; can throw from any of them and can run until stopped.
class ProbeThread : public WorkerThread {
 public:
  explicit ProbeThread(std::string throwIn = "", bool untilStopped = false, std::atomic<int>* deleted = nullptr)
      : throwIn_(std::move(throwIn)), untilStopped_(untilStopped), deleted_(deleted) {}
  ~ProbeThread() override {
    stop();
    if (deleted_) ++*deleted_;
  }

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::atomic<bool> running{false};

 protected:
  void onStart() override { record("onStart"); }
  void run() override {
    record("run");
    running = true;
    while (untilStopped_ && !stopRequested()) std::this_thread::sleep_for(1ms);
  }
  void onExit() override { record("onExit"); }

 private:
  void record(const std::string& hook) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(hook);
    }
    if (hook == throwIn_) throw std::runtime_error("fault in " + hook);
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::string throwIn_;
  bool untilStopped_;
  std::atomic<int>* deleted_;
};

using Calls = std::vector<std::string>;

TEST(WorkerThread, HooksRunInOrderAndFaultsAreContained) {
  struct Case {
    std::string throwIn;
    Calls expected;
  };
  const Case cases[] = {
      {"", {"onStart", "run", "onExit"}},
      {"run", {"onStart", "run", "onExit"}},
      {"onExit", {"onStart", "run", "onExit"}},
      {"onStart", {"onStart"}},  // a failed start skips the body and the exit hook
  };
  for (const auto& c : cases) {
    ProbeThread thread(c.throwIn);
    thread.start(false);
    EXPECT_TRUE(thread.join(5000)) << c.throwIn;
    EXPECT_EQ(thread.calls(), c.expected) << c.throwIn;
  }
}

TEST(WorkerThread, StartWhileRunningThrowsOneAndStopWaits) {
  ProbeThread thread("", true);
  thread.start(false);
  try {
    thread.start(false);
    FAIL() << "second start must throw";
  } catch (const ThreadAlreadyRunning& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_FALSE(thread.join(20));  // still running: the thread is forgotten
  EXPECT_TRUE(thread.join(0));    // nothing known any more
  thread.requestStop();
  while (thread.calls().size() < 3) std::this_thread::sleep_for(1ms);
  // A forgotten thread that has ended can be started again.
  thread.start(false);
  thread.stop();
  EXPECT_FALSE(thread.isRunning());
  EXPECT_EQ(thread.calls().size(), 6u);
}

TEST(WorkerThread, DeleteOnExitDeletesTheObject) {
  std::atomic<int> deleted{0};
  auto* thread = new ProbeThread("", false, &deleted);
  thread->start(true);
  for (int i = 0; i < 5000 && deleted == 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(deleted.load(), 1);
}

// A body that restarts itself from its exit hook unless it was asked to stop, as the
// main window's main thread does.
class RestartingThread : public WorkerThread {
 public:
  ~RestartingThread() override { stop(); }
  std::atomic<int> runs{0};

 protected:
  void run() override {
    if (++runs < 3) throw std::runtime_error("body fault");
    while (!stopRequested()) std::this_thread::sleep_for(1ms);
  }
  void onExit() override {
    if (stopRequested()) return;
    join(0);
    start(false);
  }
};

TEST(WorkerThread, ExitHookCanRestartTheThread) {
  RestartingThread thread;
  thread.start(false);
  for (int i = 0; i < 5000 && thread.runs < 3; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(thread.runs.load(), 3);
  thread.stop();
}

}  // namespace
}  // namespace ostrel
