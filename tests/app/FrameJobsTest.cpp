// The main frame's background jobs: which jobs each tick runs, results delivered on the UI
// thread, a status reply of another length ignored, the restart after a fault and stop().
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <stdexcept>

#include "net/RawHttpServer.h"
#include "support/QtTestApp.h"
#include "app/FrameJobs.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

using testing::RawHttpServer;

std::string httpOk(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers the three web jobs by path and counts them.
struct WebService {
  std::atomic<int> news{0}, messages{0}, heartbeats{0};
  std::atomic<int> messageId{5};
  RawHttpServer server{[this](RawHttpServer&, int fd, const std::string& request) {
    const std::string path = testing::requestPath(request);
    if (path.find("rollnews.php") != std::string::npos) {
      ++news;
      RawHttpServer::send(fd, httpOk("甲\thttp://h/1\r\n乙\t/ostrel/2\r\n丙\tjavascript:alert(1)\r\n"));
    } else if (path.find("msg_pop.php") != std::string::npos) {
      ++messages;
      // Message 5 links to a page of the service, message 6 to another site.
      const int id = messageId.load();
      RawHttpServer::send(fd, httpOk("<msgs><msg id=\"" + std::to_string(id) + "\" typeid=\"1\" pubdate=\"0\"><title>t</title><url>" +
                                     (id == 5 ? "/ostrel/m" : "http://h/m") + "</url></msg></msgs>"));
    } else if (path.find("login.a2.php?t=") != std::string::npos) {
      ++heartbeats;
      RawHttpServer::send(fd, httpOk("1765675200|1"));  // 2025-12-14 09:20 Beijing time
    } else {
      RawHttpServer::send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
  }};
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/"; }
};

class StatusSource : public DataSource {
 public:
  std::atomic<int> requests{0};
  std::atomic<std::size_t> replySize{700};
  bool request(std::uint16_t, std::uint32_t, std::uint32_t, std::uint32_t, ByteBuffer& target) override {
    ++requests;
    target.clear();
    target.resize(replySize);
    return true;
  }
  bool queueRequest(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, CompletionCallback, void*) override {
    return false;
  }
};

struct Seen {
  int news = 0, messages = 0, statuses = 0;
  std::vector<std::string> links;
  bool onUiThread = true;
};

FrameJobHooks hooks(WebService& web, StatusSource& source, Seen& seen) {
  FrameJobHooks h;
  auto uiThread = [&seen] { seen.onUiThread = seen.onUiThread && QThread::currentThread() == qApp->thread(); };
  h.news = [&seen, uiThread](const std::string&, const std::vector<NewsItem>& items) {
    uiThread();
    seen.news += 1;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].link, "http://h/1");
    // A path of the service's own site is taken against the base address.
    EXPECT_EQ(items[1].link.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_TRUE(items[1].link.ends_with("/ostrel/2")) << items[1].link;
    EXPECT_EQ(items[2].link, "");  // no browser follows it
  };
  h.message = [&seen, uiThread](const PopMessage& m) {
    uiThread();
    seen.messages += 1;
    seen.links.push_back(m.link);
  };
  h.indexStatus = [&seen, uiThread](const IndexStatus&) {
    uiThread();
    seen.statuses += 1;
  };
  h.dataSource = [&source] { return &source; };
  h.webBase = [&web] { return web.base(); };
  h.userName = [] { return std::string("demo"); };
  return h;
}

TEST(FrameJobsTest, EachTickRunsItsJobsAndTheResultsArriveOnTheUiThread) {
  ensureTestApp();
  const std::int64_t savedNow = serviceNow();
  WebService web;
  StatusSource source;
  Seen seen;
  QObject receiver;
  int reloads = 0;
  auto h = hooks(web, source, seen);
  h.reloadCodeList = [&reloads] { ++reloads; };
  FrameJobs jobs(&receiver, h);  // the real intervals: 120, 30 and 1080 ticks

  jobs.runTick(29);
  EXPECT_EQ(source.requests, 0);
  jobs.runTick(30);
  EXPECT_EQ(source.requests, 1);
  EXPECT_EQ(web.news, 0);
  jobs.runTick(120);  // news, messages and the status
  EXPECT_EQ(web.news, 1);
  EXPECT_EQ(web.messages, 1);
  EXPECT_EQ(source.requests, 2);
  EXPECT_EQ(web.heartbeats, 0);
  jobs.runTick(1080);
  EXPECT_EQ(web.heartbeats, 1);
  EXPECT_EQ(serviceNow(), 1765675200);
  EXPECT_EQ(reloads, 0);  // 09:20 lies before the window

  // The same message id again shows nothing; a reply of 699 bytes is ignored.
  source.replySize = 699;
  jobs.runTick(120);
  web.messageId = 6;
  jobs.runTick(120);
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.news, 4);  // ticks 120, 1080 (also a multiple of 120), 120, 120
  EXPECT_EQ(seen.messages, 2);
  // The user's name goes to the service's own page only.
  EXPECT_EQ(seen.links, (std::vector<std::string>{web.base() + "ostrel/m?id=5&u=demo", "http://h/m"}));
  EXPECT_EQ(seen.statuses, 3);
  EXPECT_TRUE(seen.onUiThread);
  setServiceNow(savedNow);
}

TEST(FrameJobsTest, TheThreadStartsAgainAfterAFaultAndStopWaits) {
  ensureTestApp();
  WebService web;
  StatusSource source;
  Seen seen;
  QObject receiver;
  auto h = hooks(web, source, seen);
  std::atomic<int> calls{0};
  h.dataSource = [&]() -> DataSource* {
    if (calls++ == 0) throw std::runtime_error("fault in a job");
    return &source;
  };
  FrameJobTiming timing;
  timing.tickMilliseconds = 2;
  timing.newsTicks = 1000000;
  timing.statusTicks = 1;
  timing.heartbeatTicks = 0;
  FrameJobs jobs(&receiver, h, timing);
  jobs.start();
  for (int i = 0; i < 500 && source.requests < 3; ++i) QTest::qWait(10);
  EXPECT_EQ(jobs.restarts(), 1);
  EXPECT_GE(source.requests, 3);
  jobs.stop();
  EXPECT_FALSE(jobs.isRunning());
  const int after = source.requests;
  QTest::qWait(30);
  EXPECT_EQ(source.requests, after);
  QCoreApplication::processEvents();
  EXPECT_GE(seen.statuses, 3);
}

}  // namespace
}  // namespace ostrel
