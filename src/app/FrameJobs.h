#pragma once
// The main frame's background thread: a 500 ms tick that fetches the scrolling news and the
// newest pop-up message every 120 ticks, asks the quote server for the status-bar summary
// every 30 ticks and calls the web heartbeat every 1080 ticks. Each web job uses its own
// short-lived HTTP client. Results reach the UI thread as queued calls on the receiver;
// when the body ends by itself (a fault) the thread starts again.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "net/DataSource.h"
#include "net/Heartbeat.h"
#include "net/IndexStatus.h"
#include "net/MessagePop.h"
#include "net/NewsFeed.h"
#include "platform/WorkerThread.h"

namespace ostrel {

struct FrameJobTiming {
  int tickMilliseconds = 500;
  int newsTicks = 120;       // news and messages: one minute
  int statusTicks = 30;      // the status-bar summary: 15 s
  int heartbeatTicks = kHeartbeatTicks;
};

struct FrameJobHooks {
  // Run on the UI thread (queued on the receiver); any may be empty.
  std::function<void(const std::string& newsText, const std::vector<NewsItem>& items)> news;
  std::function<void(const PopMessage& message)> message;
  std::function<void(const IndexStatus& status)> indexStatus;
  // Run on the background thread when the heartbeat asks for the code list to be
  // reloaded (the store takes its own locks).
  std::function<void()> reloadCodeList;
  // The quote source of the status request; the session's QuoteService by default.
  std::function<DataSource*()> dataSource;
  // The web base address and the user name, read at each job (the session's by default).
  std::function<std::string()> webBase;
  std::function<std::string()> userName;
};

class FrameJobs : public WorkerThread {
 public:
  FrameJobs(QObject* receiver, FrameJobHooks hooks, FrameJobTiming timing = {});
  ~FrameJobs() override;

  void start() { WorkerThread::start(false); }
  // Waits for the body to end; no restart follows.
  void stop() override;

  // The jobs of one tick number (counting from 1), as run() calls them; tests call it
  // directly.
  void runTick(long tick);

  const MessageTracker& messages() const { return messages_; }
  int restarts() const { return restarts_.load(); }

 protected:
  void run() override;
  void onExit() override;

 private:
  void fetchNews();
  void fetchMessage();
  void fetchIndexStatus();
  void heartbeat();
  template <class F>
  void deliver(F&& call);

  QPointer<QObject> receiver_;
  FrameJobHooks hooks_;
  FrameJobTiming timing_;
  MessageTracker messages_;
  Heartbeat heartbeat_;
  std::mutex restartMutex_;
  bool stopping_ = false;
  std::atomic<int> restarts_{0};
};

}  // namespace ostrel
