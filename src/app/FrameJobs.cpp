/*
 * Runs the main frame's periodic jobs on a WorkerThread. run() counts ticks, and runTick starts
 * the news and message, index-status and heartbeat jobs whose tick counts divide the tick number.
 * Each web job makes its own HttpClient and reads the base address and user name through the hooks
 * at that moment. deliver() queues each result on the receiver's thread. stop() and onExit() share
 * restartMutex_ and stopping_, so a body that ends by itself is started again only while no stop
 * is under way.
 */
#include "app/FrameJobs.h"

#include <QMetaObject>
#include <chrono>
#include <thread>

#include "net/QuoteService.h"
#include "net/ServiceLink.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

// The stop flag is checked this often while a tick is waited out.
constexpr int kStopPollMilliseconds = 50;

}  // namespace

FrameJobs::FrameJobs(QObject* receiver, FrameJobHooks hooks, FrameJobTiming timing)
    : receiver_(receiver), hooks_(std::move(hooks)), timing_(timing) {
  // Only the source hooks get defaults, so the jobs call them without checks; the result hooks may
  // stay empty and are tested at each use.
  if (!hooks_.dataSource) hooks_.dataSource = [] { return static_cast<DataSource*>(QuoteService::instance()); };
  if (!hooks_.webBase) hooks_.webBase = [] { return webBaseUrl(); };
  if (!hooks_.userName) hooks_.userName = [] { return userName(); };
}

FrameJobs::~FrameJobs() { stop(); }

void FrameJobs::stop() {
  {
    // The flag is set under the lock that onExit holds, so an exit racing with stop sees it and
    // starts no new thread.
    std::lock_guard lock(restartMutex_);
    stopping_ = true;
  }
  WorkerThread::stop();
}

template <class F>
void FrameJobs::deliver(F&& call) {
  // The QPointer is null once the receiver is destroyed, and then the result is dropped. Otherwise
  // the call is queued to run on the receiver's own thread.
  QObject* receiver = receiver_.data();
  if (!receiver) return;
  QMetaObject::invokeMethod(receiver, std::forward<F>(call), Qt::QueuedConnection);
}

void FrameJobs::run() {
  long tick = 0;
  while (!stopRequested()) {
    // The wait is cut into sleeps of at most 50 ms, so a stop is noticed within about that time; a
    // 500 ms tick is ten sleeps. Job run time is not counted in the tick.
    const auto wakeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing_.tickMilliseconds);
    while (!stopRequested() && std::chrono::steady_clock::now() < wakeAt) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - std::chrono::steady_clock::now());
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(kStopPollMilliseconds)));
    }
    // Checked again so that a stop arriving during the wait runs no jobs.
    if (stopRequested()) break;
    runTick(++tick);
  }
}

void FrameJobs::runTick(long tick) {
  // A count of zero or less turns a job off and avoids a modulo by zero. With the defaults, tick
  // 120 runs news, messages and status, since 120 % 30 == 0.
  if (timing_.newsTicks > 0 && tick % timing_.newsTicks == 0) {
    fetchNews();
    fetchMessage();
  }
  if (timing_.statusTicks > 0 && tick % timing_.statusTicks == 0) fetchIndexStatus();
  if (timing_.heartbeatTicks > 0 && tick % timing_.heartbeatTicks == 0) heartbeat();
}

void FrameJobs::fetchNews() {
  HttpClient client;
  auto text = fetchNewsText(client, hooks_.webBase());
  // Empty text or no news hook ends the job before any parsing.
  if (!text || text->empty() || !hooks_.news) return;
  const std::string base = hooks_.webBase();
  auto items = parseNewsText(*text);
  // Paths of the service's own site are taken against the base address; a link no browser
  // should follow becomes none.
  for (NewsItem& item : items) item.link = resolveServiceLink(base, item.link).url;
  // The hook and results are moved into the queued call, so the UI thread does not read hooks_.
  deliver([hook = hooks_.news, text = std::move(*text), items = std::move(items)] { hook(text, items); });
}

void FrameJobs::fetchMessage() {
  HttpClient client;
  const std::string user = hooks_.userName();
  const std::string base = hooks_.webBase();
  auto message = ostrel::fetchMessage(client, base, user);
  if (!message) return;
  const ServiceLink link = resolveServiceLink(base, message->url);
  message->url = link.url;
  // The message reaches the UI only when the tracker accepts it as new for this user.
  auto fresh = messages_.accept(std::move(*message), user);
  if (!fresh || !hooks_.message) return;
  // Only the service's own pages learn who reads them; another site's opens as named.
  if (link.target != LinkTarget::ServicePage) fresh->link = link.url;
  deliver([hook = hooks_.message, fresh = std::move(*fresh)] { hook(fresh); });
}

void FrameJobs::fetchIndexStatus() {
  DataSource* source = hooks_.dataSource();
  if (!source) return;
  auto status = requestIndexStatus(*source);
  if (!status || !hooks_.indexStatus) return;
  // The status is copied into the queued call.
  deliver([hook = hooks_.indexStatus, status = *status] { hook(status); });
}

void FrameJobs::heartbeat() {
  HttpClient client;
  const auto result = heartbeat_.run(client, hooks_.webBase());
  // Runs on this background thread, not queued to the receiver.
  if (result.reloadCodeList && hooks_.reloadCodeList) hooks_.reloadCodeList();
}

void FrameJobs::onExit() {
  trace("->主线程真的退出了。。。。\n");
  std::lock_guard lock(restartMutex_);
  // No restart after stop() or after any stop request.
  if (stopping_ || stopRequested()) return;
  // The body ended by itself: forget this thread and start a new one.
  join(0);
  trace("->再次创建主线程。。。。\n");
  restarts_.fetch_add(1);
  WorkerThread::start(false);
}

}  // namespace ostrel
