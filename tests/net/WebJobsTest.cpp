// The server list, the heartbeat and the first-run notice against a loopback server.
#include <gtest/gtest.h>

#include <limits>

#include "net/FirstRunNotice.h"
#include "net/Heartbeat.h"
#include "net/RawHttpServer.h"
#include "net/ServerList.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

using testing::RawHttpServer;
using testing::answer;
using testing::requestPath;

std::string httpOk(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Flattens each server to "name=address", so a whole list compares as a vector of strings.
std::vector<std::string> names(const std::vector<LiveServer>& servers) {
  std::vector<std::string> out;
  for (const auto& s : servers) out.push_back(s.name + "=" + s.address);
  return out;
}

TEST(ServerListTest, ReadsEntriesWithACommaAndFallsBackToTheBuiltInOnes) {
  IniFile ini = IniFile::parse(
      "[LiveServer]\n0=电信一,10.0.0.1\n1=no comma\n2=联通,10.0.0.2,extra\n300=out of range,1.1.1.1\n");
  EXPECT_EQ(names(readServerList(ini)), (std::vector<std::string>{"电信一=10.0.0.1", "联通=10.0.0.2,extra"}));
  EXPECT_EQ(names(readServerList(IniFile::parse("[LiveServer]\n0=none\n"))),
            (std::vector<std::string>{"北方联通=127.0.0.1", "北方电信=127.0.0.1"}));
}

TEST(ServerListTest, ProbesWhenNoDefaultIsStoredAndKeepsTheOrderWhenNoneAnswers) {
  const std::vector<LiveServer> list = {{"a", "10.0.0.1"}, {"b", "10.0.0.2"}, {"c", "10.0.0.3"}};
  std::vector<std::string> probed;
  const ServerProbe probe = [&](const std::string& address) {
    probed.push_back(address);
    return address == "10.0.0.1" ? -1 : address == "10.0.0.2" ? 40 : 25;
  };
  IniFile ini;
  auto servers = list;
  choosePreselectedServer(servers, ini, probe);
  EXPECT_EQ(probed, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  EXPECT_EQ(names(servers), (std::vector<std::string>{"c=10.0.0.3", "a=10.0.0.1", "b=10.0.0.2", "c=10.0.0.3"}));
  EXPECT_EQ(servers[1].latency, -1);
  EXPECT_EQ(ini.value("LiveServer", "default"), "c,10.0.0.3");

  // The stored default is used without probing.
  probed.clear();
  servers = list;
  choosePreselectedServer(servers, ini, probe);
  EXPECT_TRUE(probed.empty());
  EXPECT_EQ(servers.front().name, "c");

  useChosenServer(list[1], ini);
  EXPECT_EQ(quoteServerHost(), "10.0.0.2");
  EXPECT_EQ(ini.value("LiveServer", "default"), "b,10.0.0.2");

  IniFile empty;
  servers = list;
  // When every probe fails, the list is left as it was and no default is written.
  choosePreselectedServer(servers, empty, [](const std::string&) { return -1; });
  EXPECT_EQ(names(servers), names(list));
  EXPECT_EQ(empty.value("LiveServer", "default"), std::nullopt);
}

// The reply's "|"-separated entries overwrite keys 0, 1 and so on in turn, and keys past the
// reply's count keep their old values. An empty body or a 500 reply returns false and leaves the
// file text unchanged.
TEST(ServerListTest, RefreshWritesEachFieldAndKeepsLaterKeys) {
  IniFile ini = IniFile::parse("[LiveServer]\n0=old0,1.1.1.1\n1=old1,1.1.1.2\n2=old2,1.1.1.3\n");
  HttpClient client;
  {
    RawHttpServer server(answer(httpOk("new0,2.2.2.2")));
    EXPECT_TRUE(refreshServerList(client, server.base() + "/", ini));
    EXPECT_EQ(requestPath(server.requests().at(0)), "/ostrel/live/hq_server.php");
  }
  EXPECT_EQ(ini.value("LiveServer", "0"), "new0,2.2.2.2");
  EXPECT_EQ(ini.value("LiveServer", "1"), "old1,1.1.1.2");
  {
    RawHttpServer server(answer(httpOk("x,3.3.3.3|y,4.4.4.4")));
    EXPECT_TRUE(refreshServerList(client, server.base() + "/", ini));
  }
  EXPECT_EQ(ini.value("LiveServer", "1"), "y,4.4.4.4");
  EXPECT_EQ(ini.value("LiveServer", "2"), "old2,1.1.1.3");
  const std::string before = ini.text();
  {
    RawHttpServer server(answer(httpOk("")));
    EXPECT_FALSE(refreshServerList(client, server.base() + "/", ini));
  }
  {
    RawHttpServer server(answer("HTTP/1.1 500 Oops\r\n\r\n"));
    EXPECT_FALSE(refreshServerList(client, server.base() + "/", ini));
  }
  EXPECT_EQ(ini.text(), before);
}

TEST(HeartbeatTest, SetsTheServiceClockAndAsksForOneCodeListReload) {
  // 09:25 and 09:27 Beijing time (UTC+8) on 2024-01-02.
  const std::int64_t at0925 = 1704158700;
  const std::int64_t at0927 = at0925 + 120;
  // The window runs from 09:21:00 to 09:29:59, that is from 240 seconds before 09:25 to 299
  // seconds after it.
  EXPECT_TRUE(inCodeListReloadWindow(at0925));
  EXPECT_TRUE(inCodeListReloadWindow(at0925 - 240));   // 09:21
  EXPECT_FALSE(inCodeListReloadWindow(at0925 - 241));  // 09:20:59
  EXPECT_TRUE(inCodeListReloadWindow(at0925 + 299));   // 09:29:59
  EXPECT_FALSE(inCodeListReloadWindow(at0925 + 300));
  // The extremes of a 64-bit server time are still a time of day (23:30 and 16:29).
  EXPECT_FALSE(inCodeListReloadWindow(std::numeric_limits<std::int64_t>::max()));
  EXPECT_FALSE(inCodeListReloadWindow(std::numeric_limits<std::int64_t>::min()));
  // 365000 whole days later falls at 09:25 again, so the result depends only on the time of day.
  EXPECT_TRUE(inCodeListReloadWindow(at0925 + std::int64_t{86400} * 365000));

  // The server gives these replies in order, one per request. "123" has a single field and "soon"
  // is not a number, so neither updates the clock, which stays at at0927.
  std::vector<std::string> replies = {std::to_string(at0925) + "|1", std::to_string(at0927) + "|1", "123",
                                      "soon|1"};
  std::size_t next = 0;
  RawHttpServer server([&](RawHttpServer&, int fd, const std::string&) {
    RawHttpServer::send(fd, httpOk(replies.at(next++)));
  });
  HttpClient client;
  Heartbeat heartbeat;
  auto first = heartbeat.run(client, server.base() + "/");
  EXPECT_TRUE(first.updated);
  EXPECT_TRUE(first.reloadCodeList);
  EXPECT_EQ(serviceNow(), at0925);
  auto second = heartbeat.run(client, server.base() + "/");
  EXPECT_TRUE(second.updated);
  // The second reply also falls inside the window, but a reload is asked for only once per window.
  EXPECT_FALSE(second.reloadCodeList) << "once per main window";
  EXPECT_EQ(serviceNow(), at0927);
  EXPECT_FALSE(heartbeat.run(client, server.base() + "/").updated) << "one field only";
  EXPECT_FALSE(heartbeat.run(client, server.base() + "/").updated) << "not a number";
  EXPECT_EQ(serviceNow(), at0927);
  EXPECT_EQ(requestPath(server.requests().at(0)), "/ostrel/login.a2.php?t=");
}

// The first call sends the notice and stores InstallFlag even though the server answers 404. The
// second call sees the flag and sends nothing, so the server receives only one request.
TEST(FirstRunNoticeTest, SentOnceEvenWhenTheServiceFails) {
  RawHttpServer server(answer("HTTP/1.1 404 Not Found\r\n\r\n"));
  HttpClient client;
  IniFile ini;
  EXPECT_TRUE(sendFirstRunNotice(client, server.base() + "/", ini));
  EXPECT_EQ(ini.value("Global", "InstallFlag"), "20120522");
  EXPECT_FALSE(sendFirstRunNotice(client, server.base() + "/", ini));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(requestPath(server.requests()[0]), "/ostrel/live/install.php?p=5&f=0");
}

}  // namespace
}  // namespace ostrel
