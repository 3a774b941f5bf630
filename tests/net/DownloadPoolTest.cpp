// The download engine over real loopback TCP.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "CallbackRecorder.h"
#include "net/QuoteService.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "support/LoopbackServer.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using testing::CallbackRecorder;
using testing::LoopbackServer;
namespace misbehave = testing::misbehave;

TEST(DownloadPool, AnswersServedAndFailedTasksOnce) {
  LoopbackServer server;
  server.server().setHandler(REQ_DAY_BARS, [](const RequestHeader& r) {
    return std::optional(QuoteReply::zlib(r.begin + 1, r.end + 1, {1, 2, 3}));
  });
  server.server().setHandler(REQ_TICKS, [](const RequestHeader&) { return std::optional(QuoteReply::nothingNew()); });
  CallbackRecorder recorder;
  QuoteService service(LoopbackServer::host(), server.port(), 2);
  ASSERT_EQ(service.workerCount(), 2u);

  EXPECT_TRUE(service.queueRequest(REQ_DAY_BARS, 1, 10, 20, &CallbackRecorder::callback, &recorder));
  EXPECT_TRUE(service.queueRequest(REQ_TICKS, 2, 0, 0, &CallbackRecorder::callback, &recorder));
  EXPECT_TRUE(service.queueRequest(0x7777, 3, 0, 0, &CallbackRecorder::callback, &recorder));  // closed by server
  ASSERT_TRUE(recorder.waitFor(3));
  std::this_thread::sleep_for(100ms);  // nothing answers twice

  const auto completions = recorder.completions();
  ASSERT_EQ(completions.size(), 3u);
  for (const auto& c : completions) {
    if (c.id == 1) {
      EXPECT_TRUE(c.ok);
      EXPECT_EQ(c.payload, (std::vector<std::uint8_t>{11, 0, 0, 0, 21, 0, 0, 0, 1, 2, 3}));
    } else {
      EXPECT_FALSE(c.ok);
      EXPECT_FALSE(c.hadPayload);
    }
  }
}

TEST(DownloadPool, OneWorkerServesNewestFirst) {
  LoopbackServer server;
  std::promise<void> blockerEntered;
  std::promise<void> releaseBlocker;
  auto release = releaseBlocker.get_future().share();
  server.server().setRawHandler(REQ_CODE_LIST, [&](const RequestHeader&, QuoteServerConnection& c) {
    blockerEntered.set_value();
    release.wait();
    c.sendReplyHeader({0, 0, 1, kEncodingPlain});
    c.send("x", 1);
  });
  std::mutex orderMutex;
  std::vector<std::uint32_t> served;
  server.server().setHandler(REQ_F10, [&](const RequestHeader& r) {
    std::lock_guard lock(orderMutex);
    served.push_back(r.id);
    return std::optional(QuoteReply::plain(0, 0, {1}));
  });

  CallbackRecorder recorder;
  QuoteService service(LoopbackServer::host(), server.port(), 1);
  service.queueRequest(REQ_CODE_LIST, 0, 0, 0, &CallbackRecorder::callback, &recorder);
  blockerEntered.get_future().wait();  // the only worker is busy now
  for (std::uint32_t id : {0xA, 0xB, 0xC}) service.queueRequest(REQ_F10, id, 0, 0, &CallbackRecorder::callback, &recorder);
  releaseBlocker.set_value();

  ASSERT_TRUE(recorder.waitFor(4));
  EXPECT_EQ(served, (std::vector<std::uint32_t>{0xC, 0xB, 0xA}));
}

// Shutdown while every worker is in the middle of a receive and more tasks wait: each
// task is answered exactly once and no worker holds shutdown up.
TEST(DownloadPool, ShutdownMidReceiveAnswersEveryTaskOnce) {
  LoopbackServer server;
  std::atomic<int> stalled{0};
  server.server().setRawHandler(REQ_DAY_BARS, [&](const RequestHeader& r, QuoteServerConnection& c) {
    c.sendReplyHeader({r.begin, r.end, 500000, kEncodingPlain});
    const std::vector<std::uint8_t> part(100000, 1);
    c.send(part.data(), part.size());
    ++stalled;
    c.waitForStop(60s);
  });

  constexpr int kWorkers = 3;
  constexpr std::uint32_t kTasks = 10;
  CallbackRecorder recorder;
  auto service = std::make_unique<QuoteService>(LoopbackServer::host(), server.port(), kWorkers);
  for (std::uint32_t id = 1; id <= kTasks; ++id) {
    service->queueRequest(REQ_DAY_BARS, id, 0, 0, &CallbackRecorder::callback, &recorder);
  }
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (stalled.load() < kWorkers && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(stalled.load(), kWorkers);

  const auto started = std::chrono::steady_clock::now();
  service.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);  // not the receive time-out of 10 s

  const auto answers = recorder.answersPerId();
  ASSERT_EQ(answers.size(), kTasks);
  for (const auto& [id, count] : answers) EXPECT_EQ(count, 1) << id;
  for (const auto& c : recorder.completions()) EXPECT_FALSE(c.ok || c.hadPayload);
}

TEST(DownloadPool, RequestsAfterShutdownAreAnsweredAtOnce) {
  LoopbackServer server;
  CallbackRecorder recorder;
  QuoteService service(LoopbackServer::host(), server.port(), 1);
  service.shutdown();
  EXPECT_TRUE(service.queueRequest(REQ_TICKS, 5, 0, 0, &CallbackRecorder::callback, &recorder));
  ASSERT_EQ(recorder.completions().size(), 1u);
  EXPECT_FALSE(recorder.completions()[0].ok);
}

TEST(QuoteServiceInstance, UsesTheSessionEndpointUntilDestroyed) {
  LoopbackServer server;
  setQuoteServerHost(LoopbackServer::host());
  setQuoteServerPort(server.port());
  QuoteService* first = QuoteService::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->port(), server.port());
  EXPECT_EQ(first->workerCount(), static_cast<std::size_t>(DownloadPool::defaultWorkerCount()));
  EXPECT_EQ(dataSource(), first);

  setQuoteServerPort(1);  // later changes do not reach the existing service
  EXPECT_EQ(QuoteService::instance(), first);
  EXPECT_EQ(QuoteService::instance()->port(), server.port());
  ByteBuffer target;
  server.server().setHandler(REQ_FINANCE, [](const RequestHeader&) { return std::optional(QuoteReply::plain(0, 0, {4})); });
  EXPECT_TRUE(first->request(REQ_FINANCE, 0, 0, 0, target));

  QuoteService::destroy();
  EXPECT_EQ(QuoteService::instance()->port(), 1);
  QuoteService::destroy();
}

}  // namespace
}  // namespace ostrel
