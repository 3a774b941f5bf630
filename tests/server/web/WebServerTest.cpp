// The web side on a real socket: HTTP and HTTPS, the bind rules, 404 for paths nobody
// serves, and what it does against clients that attack it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "net/HttpClient.h"
#include "net/Login.h"
#include "net/TrustedCertificate.h"
#include "server/web/SelfSignedCertificate.h"
#include "server/web/WebEndpoints.h"
#include "server/web/WebServer.h"
#include "support/RawClient.h"

namespace ostrel {
namespace {

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ostrel-websrv-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    WebSettings settings;
    settings.dataDir = dir_.string();
    settings.clock = fixedClock(1700000000);
    auto context = std::make_shared<WebContext>(settings, HashCost::Minimum, LoginThrottle::Clock{},
                                                [this](const std::string& line) {
                                                  std::lock_guard lock(logMutex_);
                                                  log_.push_back(line);
                                                });
    ASSERT_TRUE(context->accounts.setPassword("demo", "demo"));
    installWebEndpoints(registry_, context);
  }

  std::vector<std::string> log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The server's own certificate for 127.0.0.1 and its key, made in the test's folder.
  TlsFiles makeCertificate() {
    std::string error;
    const auto files = ensureSelfSignedCertificate(dir_.string(), selfSignedNamesFor("127.0.0.1"), &error);
    EXPECT_TRUE(files) << error;
    return files.value_or(TlsFiles{});
  }

  std::filesystem::path dir_;
  WebRegistry registry_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

constexpr const char* kDemoLogin = "/ostrel/login.a2.php?&id=42&u=ZGVtbw--&p=ZGVtbw--";

TEST_F(WebServerTest, ServesTheRegistryOverHttp) {
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  ASSERT_TRUE(server.start(options));
  httplib::Client client("127.0.0.1", server.port());
  auto reply = client.Get(kDemoLogin);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "T|1700000000|20120522|欢迎您，demo");
  EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  reply = client.Get("/ostrel/live/rollnews.php");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 404);
  reply = client.Get("/ostrel/live/hq_server.php");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "Ostrel行情服务器,127.0.0.1");
}

// The certificate of --tls-self-signed verifies for 127.0.0.1 against itself: the client
// logs in over https once it trusts that file, and not before.
TEST_F(WebServerTest, ServesHttpsWithItsOwnCertificate) {
  const TlsFiles files = makeCertificate();
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  options.tlsCertFile = files.certFile;
  options.tlsKeyFile = files.keyFile;
  std::string error;
  ASSERT_TRUE(server.start(options, &error)) << error;
  EXPECT_TRUE(server.tls());
  httplib::SSLClient verifying("127.0.0.1", server.port());
  verifying.set_ca_cert_path(files.certFile.c_str());
  verifying.enable_server_certificate_verification(true);
  const auto reply = verifying.Get(kDemoLogin);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "T|1700000000|20120522|欢迎您，demo");

  const std::string base = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  HttpClient client(true);
  setTrustedCertificateFile("");
  EXPECT_FALSE(requestLogin(client, base, "demo", "demo").reply.succeeded);
  EXPECT_NE(client.lastOutcome().detail.find("certificate"), std::string::npos) << client.lastOutcome().detail;
  setTrustedCertificateFile(files.certFile);
  EXPECT_TRUE(requestLogin(client, base, "demo", "demo").reply.succeeded) << client.lastOutcome().text();
  setTrustedCertificateFile("");

  httplib::Client plain("127.0.0.1", server.port());  // plain HTTP on the HTTPS port gets nothing
  plain.set_read_timeout(2, 0);
  const auto refused = plain.Get(kDemoLogin);
  EXPECT_TRUE(!refused || refused->status != 200);
}

// The pair is made once and kept across restarts; it is made anew when it no longer fits
// (another name, a damaged file) and never for a name that is no host name.
TEST_F(WebServerTest, KeepsItsOwnCertificateUntilItNoLongerFits) {
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const TlsFiles files = makeCertificate();
  EXPECT_EQ(std::filesystem::status(files.keyFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string first = read(files.certFile);
  ASSERT_NE(first.find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_EQ(read(makeCertificate().certFile), first);

  const std::vector<std::string> wider{"127.0.0.1", "quotes.example"};
  ASSERT_TRUE(ensureSelfSignedCertificate(dir_.string(), wider));
  const std::string second = read(files.certFile);
  EXPECT_NE(second, first);
  std::ofstream(files.certFile, std::ios::trunc) << second.substr(0, second.size() / 2);
  ASSERT_TRUE(ensureSelfSignedCertificate(dir_.string(), wider));
  EXPECT_NE(read(files.certFile), second);
  EXPECT_NE(read(files.certFile).find("END CERTIFICATE"), std::string::npos);

  std::string error;
  EXPECT_FALSE(ensureSelfSignedCertificate(dir_.string(), {"a,DNS:evil.example"}, &error));
  EXPECT_NE(error.find("a,DNS:evil.example"), std::string::npos);
}

TEST_F(WebServerTest, RefusesBadOptions) {
  const TlsFiles files = makeCertificate();
  const std::string& cert = files.certFile;
  const std::string& key = files.keyFile;
  struct Case {
    const char* bind;
    std::string cert, key;
  } cases[] = {
      {"localhost", "", ""},
      {"127.0.0.300", "", ""},
      {"127.0.0.1", cert, ""},
      {"127.0.0.1", "", key},
      {"127.0.0.1", key, cert},  // swapped
      {"127.0.0.1", (dir_ / "missing.pem").string(), key},
  };
  for (const Case& c : cases) {
    WebServer server(registry_);
    WebServerOptions options;
    options.port = 0;
    options.bindAddress = c.bind;
    options.tlsCertFile = c.cert;
    options.tlsKeyFile = c.key;
    std::string error;
    EXPECT_FALSE(server.start(options, &error)) << c.bind << " " << c.cert << " " << c.key;
    EXPECT_FALSE(error.empty());
  }

  WebServer first(registry_), second(registry_);
  WebServerOptions options;
  options.port = 0;
  ASSERT_TRUE(first.start(options));
  options.port = first.port();
  EXPECT_FALSE(second.start(options));  // the port is taken
}

using testing::connectFrom;
using testing::readAll;

TEST_F(WebServerTest, DropsClientsThatDoNotFinishTheirRequestInTime) {
  using namespace std::chrono_literals;
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  options.limits.requestTimeout = 300ms;
  ASSERT_TRUE(server.start(options));
  const std::string request = std::string("GET ") + kDemoLogin + " HTTP/1.1\r\nHost: x\r\n\r\n";
  // Silent, and trickling a whole request over seconds, each byte well within the
  // library's own per-read time-out.
  for (const auto pause : {0ms, 40ms}) {
    const int fd = connectFrom(server.port());
    std::thread trickle([&] {
      for (std::size_t i = 0; pause > 0ms && i < request.size(); ++i) {
        if (::send(fd, &request[i], 1, MSG_NOSIGNAL) != 1) return;
        std::this_thread::sleep_for(pause);
      }
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(readAll(fd).find("200 OK"), std::string::npos) << pause.count();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << pause.count();
    trickle.join();
    ::close(fd);
  }
  httplib::Client client("127.0.0.1", server.port());
  const auto reply = client.Get(kDemoLogin);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
}

TEST_F(WebServerTest, AnswersBusyOverTheConnectionCap) {
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  options.limits.threads = 1;
  options.limits.maxConnections = 2;
  ASSERT_TRUE(server.start(options));
  // One connection served (silent, holding the only thread), one waiting for it. The
  // server accepts connections in the order their handshakes completed, and each connect
  // here returns only after its own, so these two are counted before the third.
  const int held[] = {connectFrom(server.port()), connectFrom(server.port())};
  const int over = connectFrom(server.port());
  EXPECT_EQ(readAll(over).rfind("HTTP/1.1 503", 0), 0u);
  ::close(over);
  for (int fd : held) ::close(fd);

  // Served again once the held connections' ends have been seen.
  httplib::Client client("127.0.0.1", server.port());
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto reply = client.Get(kDemoLogin);
    status = reply ? reply->status : 0;
  }
  EXPECT_EQ(status, 200);
}

// A login request line from the given credentials, closing the connection after its reply.
std::string loginRequest(const std::string& user, const std::string& password) {
  std::string u = loginEncode(user), p = loginEncode(password);
  std::erase(u, '\n');
  std::erase(p, '\n');
  return "GET /ostrel/login.a2.php?&id=1&u=" + u + "&p=" + p + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
}

// The reply body's status letter and message, "T ..." or "E ...".
std::string loginOutcome(const std::string& reply) {
  const auto body = reply.find("\r\n\r\n");
  if (body == std::string::npos) return "no reply";
  const std::string text = reply.substr(body + 4);
  return text.substr(0, 1) + " " + text.substr(text.rfind('|') + 1);
}

// Guessing from one address locks the name from there only: its owner logs in from
// another address. Many names guessed from one address lock that address.
TEST_F(WebServerTest, FailedLoginsLockTheGuessersAddressNotTheName) {
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  ASSERT_TRUE(server.start(options));
  const auto login = [&](const char* from, const std::string& user, const std::string& password) {
    return loginOutcome(testing::exchangeFrom(server.port(), from, loginRequest(user, password)));
  };
  const LoginThrottleLimits limits;
  for (int i = 0; i < limits.failuresPerName; ++i) EXPECT_EQ(login("127.0.0.2", "demo", "guess"), "E 用户名或密码错误");
  EXPECT_EQ(login("127.0.0.2", "demo", "demo"), "E 尝试次数过多，请稍后再试");
  EXPECT_EQ(login("127.0.0.1", "demo", "demo"), "T 欢迎您，demo");
  EXPECT_EQ(log(), std::vector<std::string>{"logins for demo from 127.0.0.2 locked for 60 s after 5 failures"});

  // One failure short of the address's limit over many names, none of them locked alone.
  for (int i = 0; i + 1 < limits.failuresPerAddress; ++i) {
    EXPECT_EQ(login("127.0.0.3", "name" + std::to_string(i), "guess"), "E 用户名或密码错误") << i;
  }
  EXPECT_EQ(login("127.0.0.3", "demo", "demo"), "T 欢迎您，demo");  // a success does not clear the address
  EXPECT_EQ(login("127.0.0.3", "last", "guess"), "E 用户名或密码错误");
  EXPECT_EQ(login("127.0.0.3", "demo", "demo"), "E 尝试次数过多，请稍后再试");
  EXPECT_EQ(login("127.0.0.1", "demo", "demo"), "T 欢迎您，demo");
  EXPECT_EQ(log().back(), "logins from 127.0.0.3 locked for 60 s after 20 failures");
}

// The status line of a reply, or what came instead.
std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// Resident memory of this process, the server's included.
std::size_t residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0, resident = 0;
  if (statm) {
    if (std::fscanf(statm, "%lu %lu", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Sends a head of `fields` header fields in large pieces, reading at the same time, and
// gives what the server answered once it closed.
std::string sendHeaderBomb(std::uint16_t port, std::size_t fields) {
  const int fd = connectFrom(port);
  std::thread sender([fd, fields] {
    std::string piece;
    for (int i = 0; i < 4096; ++i) piece += "X-Field: value\r\n";
    if (!testing::sendText(fd, "GET /ostrel/live/hq_server.php HTTP/1.1\r\nHost: x\r\n")) return;
    for (std::size_t sent = 0; sent < fields; sent += 4096) {
      if (!testing::sendText(fd, piece)) return;
    }
    testing::sendText(fd, "\r\n");
  });
  const std::string reply = readAll(fd);
  ::shutdown(fd, SHUT_RDWR);
  sender.join();
  ::close(fd);
  return reply;
}

TEST_F(WebServerTest, HeadsOverTheirLimitsAreAnswered431) {
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  ASSERT_TRUE(server.start(options));
  const RequestHeadLimits limits;
  const auto withFields = [](std::size_t count, const std::string& value) {
    std::string request = "GET /ostrel/live/hq_server.php HTTP/1.1\r\nConnection: close\r\n";
    for (std::size_t i = 1; i < count; ++i) request += "X-" + std::to_string(i) + ": " + value + "\r\n";
    return request + "\r\n";
  };
  struct Case {
    std::string request;
    const char* status;
  } cases[] = {
      {withFields(limits.maxFields, "v"), "HTTP/1.1 200 OK"},
      {withFields(limits.maxFields + 1, "v"), "HTTP/1.1 431 Request Header Fields Too Large"},
      // 30 KiB and 33 KiB of fields of 3000 bytes.
      {withFields(11, std::string(3000, 'v')), "HTTP/1.1 200 OK"},
      {withFields(12, std::string(3000, 'v')), "HTTP/1.1 431 Request Header Fields Too Large"},
      {withFields(12, std::string(3000, 'v')).substr(0, limits.maxHeadBytes + 1),  // no end yet
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(statusLine(testing::exchangeFrom(server.port(), "127.0.0.1", c.request)), c.status)
        << c.request.size() << " bytes";
  }
}

// Eight connections each sending a head of 300 000 fields are cut off at the cap, so the
// server never holds more than a head each.
TEST_F(WebServerTest, HeaderBombsLeaveNoMemoryBehind) {
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  ASSERT_TRUE(server.start(options));
  ASSERT_EQ(statusLine(testing::exchangeFrom(server.port(), "127.0.0.1",
                                             "GET /ostrel/live/hq_server.php HTTP/1.1\r\nConnection: close\r\n\r\n")),
            "HTTP/1.1 200 OK");
  const std::size_t before = residentBytes();
  std::vector<std::thread> bombs;
  std::vector<std::string> replies(8);
  for (auto& reply : replies) bombs.emplace_back([&, port = server.port()] { reply = sendHeaderBomb(port, 300000); });
  for (auto& bomb : bombs) bomb.join();
  for (const auto& reply : replies) EXPECT_EQ(statusLine(reply), "HTTP/1.1 431 Request Header Fields Too Large");
  EXPECT_LT(residentBytes(), before + (16u << 20));
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Shapes that two readers of the same bytes could frame differently, each on a connection
// of its own: answered 400 once, nothing in them served, and the connection closed.
TEST_F(WebServerTest, RequestSmugglingShapesAreRefusedAndClosed) {
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  ASSERT_TRUE(server.start(options));
  const std::string inner = "GET /ostrel/login.a2.php?t= HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string list = "GET /ostrel/live/hq_server.php HTTP/1.1\r\nHost: x\r\n";
  const std::string post = "POST /ostrel/live/hq_server.php HTTP/1.1\r\nHost: x\r\n";
  struct Case {
    const char* what;
    std::string request;
    const char* status;
  } cases[] = {
      {"a GET with a body", list + "Content-Length: " + std::to_string(inner.size()) + "\r\n\r\n" + inner, "400"},
      {"a HEAD with a body", "HEAD /ostrel/live/hq_server.php HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", "400"},
      {"Content-Length and Transfer-Encoding",
       post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + inner, "400"},
      {"Transfer-Encoding alone", post + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + inner, "400"},
      {"Transfer-Encoding with a blank before its colon", post + "Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n", "400"},
      {"two Content-Lengths", post + "Content-Length: 0\r\nContent-Length: " + std::to_string(inner.size()) +
                                  "\r\n\r\n" + inner, "400"},
      {"a listed Content-Length", post + "Content-Length: 3, 3\r\n\r\nabc", "400"},
      {"a signed Content-Length", post + "Content-Length: +3\r\n\r\nabc", "400"},
      {"a folded field", list + "X-Long: a\r\n b\r\n\r\n", "400"},
      {"bare line feeds", "GET /ostrel/live/hq_server.php HTTP/1.1\nHost: x\n\n", "400"},
      {"a body over the cap", post + "Content-Length: 65537\r\n\r\n", "413"},
  };
  for (const Case& c : cases) {
    const int fd = connectFrom(server.port());
    ASSERT_TRUE(testing::sendText(fd, c.request)) << c.what;
    const auto reply = testing::readToEnd(fd);
    ::close(fd);
    EXPECT_EQ(reply.bytes.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.what;
    EXPECT_EQ(countOf(reply.bytes, "HTTP/1.1 "), 1u) << c.what << ": " << reply.bytes;
    EXPECT_TRUE(reply.closed) << c.what;
  }

  // Framed without doubt: an empty GET body, and two requests one after the other.
  const int fd = connectFrom(server.port());
  ASSERT_TRUE(testing::sendText(fd, list + "Content-Length: 0\r\n\r\n" + inner.substr(0, inner.size() - 2) +
                                        "Connection: close\r\n\r\n"));
  const auto reply = testing::readToEnd(fd);
  ::close(fd);
  EXPECT_EQ(countOf(reply.bytes, "HTTP/1.1 200 OK"), 2u) << reply.bytes;
}

// Clients that send part of a head and then nothing hold no worker: with one worker and
// twenty such clients open, a whole request is still answered.
TEST_F(WebServerTest, SlowHeadsHoldNoWorker) {
  using namespace std::chrono_literals;
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  options.limits.threads = 1;
  options.limits.headTimeout = 60s;  // the slow clients stay for the whole test
  options.limits.requestTimeout = 60s;
  ASSERT_TRUE(server.start(options));
  std::vector<int> slow;
  for (int i = 0; i < 20; ++i) {
    slow.push_back(connectFrom(server.port(), "127.0.0.2"));
    ASSERT_TRUE(testing::sendText(slow.back(), "GET /ostrel/live/hq_server.php HTTP/1.1\r\nHost:"));
  }
  const std::string list = "GET /ostrel/live/hq_server.php HTTP/1.1\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(statusLine(testing::exchangeFrom(server.port(), "127.0.0.1", list)), "HTTP/1.1 200 OK");
  for (int fd : slow) ::close(fd);
}

// One address holds at most its share of connections; others still get in.
TEST_F(WebServerTest, OneAddressHoldsAtMostItsShareOfConnections) {
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  options.limits.maxConnectionsPerAddress = 3;
  ASSERT_TRUE(server.start(options));
  // Each connect returns once its handshake is done, and the server accepts in that order.
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) held.push_back(connectFrom(server.port(), "127.0.0.2"));
  const std::string list = "GET /ostrel/live/hq_server.php HTTP/1.1\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(statusLine(testing::exchangeFrom(server.port(), "127.0.0.2", list)), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(statusLine(testing::exchangeFrom(server.port(), "127.0.0.1", list)), "HTTP/1.1 200 OK");
  for (int fd : held) ::close(fd);
}

// Logins wait in a queue of their own: with the login workers busy and their queue full,
// one more login is answered 503 at once, and pages and heartbeats go on.
TEST_F(WebServerTest, LoginsWaitApartFromPagesAndHeartbeats) {
  WebRequest login, heartbeat;
  login.path = heartbeat.path = "/ostrel/login.a2.php";
  login.params = {{"u", "ZGVtbw--"}, {"p", "ZGVtbw--"}};
  heartbeat.params = {{"t", ""}};
  EXPECT_EQ(registry_.laneOf(login), WebLane::Logins);
  EXPECT_EQ(registry_.laneOf(heartbeat), WebLane::Pages);

  // A login lane whose answers wait until the test lets them go.
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  bool release = false;
  registry_.add(
      "slow-login",
      [&](const WebRequest&) {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return WebReply::text("logged in");
      },
      [](const WebRequest&) { return WebLane::Logins; });
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  options.limits.loginThreads = 1;
  options.limits.maxWaitingLogins = 1;
  ASSERT_TRUE(server.start(options));
  const std::string slowLogin = "GET /slow-login HTTP/1.1\r\nConnection: close\r\n\r\n";
  std::vector<std::string> statuses;  // of the logins answered so far
  std::vector<std::thread> logins;
  const auto startLogin = [&] {
    logins.emplace_back([&] {
      const std::string status = statusLine(testing::exchangeFrom(server.port(), "127.0.0.1", slowLogin));
      std::lock_guard lock(mutex);
      statuses.push_back(status);
      changed.notify_all();
    });
  };
  startLogin();
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return entered == 1; });  // the worker holds the first
  }
  // Of two more, one waits in the queue and the other finds it full.
  startLogin();
  startLogin();
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !statuses.empty(); });
    EXPECT_EQ(statuses, std::vector<std::string>{"HTTP/1.1 503 Service Unavailable"});
  }
  const std::string beat = "GET /ostrel/login.a2.php?t= HTTP/1.1\r\nConnection: close\r\n\r\n";
  const std::string beatReply = testing::exchangeFrom(server.port(), "127.0.0.1", beat);
  EXPECT_EQ(statusLine(beatReply), "HTTP/1.1 200 OK");
  EXPECT_EQ(beatReply.substr(beatReply.find("\r\n\r\n") + 4), "1700000000|1");
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  for (auto& login : logins) login.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "HTTP/1.1 200 OK"), 2);
}

// The login posted as a form, and in the query as older clients send it.
TEST_F(WebServerTest, LoginsArriveAsAPostedFormOrInTheQuery) {
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  ASSERT_TRUE(server.start(options));
  const std::string form = "id=42&u=ZGVtbw--&p=ZGVtbw--";
  const auto post = [&](const std::string& contentType) {
    return "POST /ostrel/login.a2.php HTTP/1.1\r\nContent-Type: " + contentType +
           "\r\nConnection: close\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
  };
  const std::string welcome = "T 欢迎您，demo";
  EXPECT_EQ(loginOutcome(testing::exchangeFrom(server.port(), "127.0.0.1", post("application/x-www-form-urlencoded"))),
            welcome);
  EXPECT_EQ(loginOutcome(testing::exchangeFrom(server.port(), "127.0.0.1",
                                               post("Application/X-WWW-Form-Urlencoded; charset=utf-8"))),
            welcome);
  EXPECT_EQ(loginOutcome(testing::exchangeFrom(server.port(), "127.0.0.1", post("text/plain"))),
            "E 用户名或密码错误");  // not a form: no fields
  EXPECT_EQ(loginOutcome(testing::exchangeFrom(server.port(), "127.0.0.1", loginRequest("demo", "demo"))), welcome);
}

}  // namespace
}  // namespace ostrel
