#include "net/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>

#include "net/HttpUrl.h"
#include "net/RawHttpServer.h"

namespace ostrel {
namespace {

using testing::RawHttpServer;
using testing::answer;
using testing::requestPath;

std::string bodyOf(const ByteBuffer& buffer) { return std::string(buffer.bytes().begin(), buffer.bytes().end()); }

struct Download {
  bool ok = false;
  std::string body;
  HttpOutcome outcome;
  std::vector<int> progress;
};

Download fetch(const std::string& url, std::function<int(int)> onProgress = {}) {
  HttpClient client(true);
  ByteBuffer target;
  target.resize(5);  // stale bytes of an earlier download
  Download d;
  HttpProgress progress = [&](int value) {
    d.progress.push_back(value);
    return onProgress ? onProgress(value) : 0;
  };
  d.ok = client.httpDownload(url, target, 0, {}, progress);
  d.body = bodyOf(target);
  d.outcome = client.lastOutcome();
  return d;
}

TEST(HttpClientTest, SendsTheRequestHeadInOrderWithBasicCredentialsFromTheUrl) {
  RawHttpServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
  // The login encoding leaves line feeds in the address; none may reach the server.
  EXPECT_TRUE(fetch("http://alice:s%40cret@" + hostPort + "/ostrel/log\nin.a2.php?&id=7&u=YWJj\n&p=eHl6\n").ok);
  EXPECT_TRUE(fetch("http://" + hostPort).ok);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0],
            "GET /ostrel/login.a2.php?&id=7&u=YWJj&p=eHl6 HTTP/1.1\r\n"
            "Accept: */*\r\n"
            "Connection: close\r\n"
            "Host: 127.0.0.1\r\n"
            "User-Agent: 52ferrow\r\n"
            "Authorization: Basic YWxpY2U6c0BjcmV0\r\n"
            "\r\n");
  EXPECT_EQ(requests[1],
            "GET / HTTP/1.1\r\nAccept: */*\r\nConnection: close\r\nHost: 127.0.0.1\r\nUser-Agent: 52ferrow\r\n\r\n");
}

TEST(HttpClientTest, ReadsTheThreeBodyFramings) {
  enum class Progress { Chunked, Length, UntilClose, None };
  struct Case {
    const char* name;
    std::string response;
    std::string body;
    bool bytewise;  // the body sent one byte per write, so every read boundary is crossed
    Progress progress;
  };
  const Case cases[] = {
      {"chunked 3+5+0", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n5;x=y\r\ndefgh\r\n0\r\n\r\n",
       "abcdefgh", false, Progress::Chunked},
      {"chunked bytewise", "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n3\r\nabc\r\n5\r\ndefgh\r\n0\r\n\r\n",
       "abcdefgh", true, Progress::Chunked},
      {"length", "HTTP/1.0 200 OK\r\nContent-length: 4\r\n\r\nbody and more", "body", false, Progress::Length},
      {"length bytewise", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody", "body", true, Progress::Length},
      {"empty length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", false, Progress::None},
      {"until close", "HTTP/1.1 200 OK\r\n\r\nno length, ends with the connection",
       "no length, ends with the connection", false, Progress::UntilClose},
      {"until close bytewise", "HTTP/1.1 200 OK\r\n\r\nabc", "abc", true, Progress::UntilClose},
  };
  for (const Case& c : cases) {
    RawHttpServer server([&](RawHttpServer&, int fd, const std::string&) {
      const std::size_t head = c.bytewise ? c.response.find("\r\n\r\n") + 4 : c.response.size();
      RawHttpServer::send(fd, c.response.substr(0, head));
      for (std::size_t i = head; i < c.response.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        RawHttpServer::send(fd, c.response.substr(i, 1));
      }
    });
    const Download d = fetch(server.base() + "/x");
    EXPECT_TRUE(d.ok) << c.name << ": " << d.outcome.text();
    EXPECT_EQ(d.body, c.body) << c.name;
    // Chunked bodies step 20, 40, 80 per chunk; a length gives the share received, ending
    // at 100; bodies ended by the close step 20, 60 per read.
    switch (c.progress) {
      case Progress::Chunked: EXPECT_EQ(d.progress, (std::vector<int>{20, 40})) << c.name; break;
      case Progress::Length:
        ASSERT_FALSE(d.progress.empty()) << c.name;
        EXPECT_TRUE(std::is_sorted(d.progress.begin(), d.progress.end())) << c.name;
        EXPECT_EQ(d.progress.back(), 100) << c.name;
        break;
      case Progress::UntilClose:
        ASSERT_FALSE(d.progress.empty()) << c.name;
        for (std::size_t i = 0; i < d.progress.size(); ++i) EXPECT_EQ(d.progress[i], i % 2 ? 60 : 20) << c.name;
        break;
      case Progress::None: EXPECT_TRUE(d.progress.empty()) << c.name; break;
    }
  }
}

TEST(HttpClientTest, BrokenAnswersFailWithAnEmptyTarget) {
  struct Case {
    const char* name;
    std::string response;
    HttpFailure failure;
  };
  const Case cases[] = {
      {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", HttpFailure::ShortBody},
      {"chunked cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n5\r\nde", HttpFailure::ShortBody},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
       HttpFailure::BadResponse},
      {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\nabc", HttpFailure::BadResponse},
      {"unknown version", "HTTP/2.0 200 OK\r\nContent-Length: 2\r\n\r\nok", HttpFailure::BadResponse},
      {"not http", "ICY 200 OK\r\n\r\nok", HttpFailure::BadResponse},
      {"head never ends", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", HttpFailure::BadResponse},
      {"status below 100", "HTTP/1.1 099 Odd\r\nContent-Length: 2\r\n\r\nok", HttpFailure::Status},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", HttpFailure::Status},
      {"not modified", "HTTP/1.1 304 Not Modified\r\nLocation: /x\r\n\r\n", HttpFailure::RedirectFailed},
      {"redirect without location", "HTTP/1.1 302 Found\r\n\r\n", HttpFailure::RedirectFailed},
      {"length over 256 MiB", "HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\nabc", HttpFailure::BodyTooLarge},
      {"chunk over 256 MiB", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000001\r\nabc",
       HttpFailure::BodyTooLarge},
  };
  for (const Case& c : cases) {
    RawHttpServer server(answer(c.response));
    const Download d = fetch(server.base() + "/x");
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_EQ(d.outcome.failure, c.failure) << c.name << ": " << d.outcome.text();
    EXPECT_EQ(d.body, "") << c.name;
  }
}

TEST(HttpClientTest, AHeadOver64KiBFails) {
  const std::string big(70000, 'v');
  RawHttpServer server(answer("HTTP/1.1 200 OK\r\nX-Big: " + big + "\r\nContent-Length: 2\r\n\r\nok"));
  EXPECT_EQ(fetch(server.base() + "/").outcome.failure, HttpFailure::HeadTooLarge);
  // Just under the buffer it still fits.
  RawHttpServer fits(answer("HTTP/1.1 200 OK\r\nX-Big: " + std::string(65000, 'v') + "\r\nContent-Length: 2\r\n\r\nok"));
  EXPECT_EQ(fetch(fits.base() + "/").body, "ok");
}

TEST(HttpClientTest, AnErrorStatusEndsWithoutReadingTheBody) {
  std::promise<bool> clientClosed;
  RawHttpServer server([&](RawHttpServer&, int fd, const std::string&) {
    // A body is announced but never sent: a client that waited for it would still be
    // connected when this wait ends.
    RawHttpServer::send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\n");
    clientClosed.set_value(RawHttpServer::waitForClientClose(fd, std::chrono::seconds(3)));
  });
  HttpClient client(true);
  client.setTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(10000)});
  ByteBuffer target;
  EXPECT_FALSE(client.httpDownload(server.base() + "/missing", target));
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::Status);
  EXPECT_EQ(client.lastOutcome().status, 404);
  EXPECT_TRUE(clientClosed.get_future().get());
}

TEST(HttpClientTest, FollowsRedirectsWithRelativeLocationsUpToTen) {
  RawHttpServer server([](RawHttpServer&, int fd, const std::string& request) {
    const std::string path = requestPath(request);
    if (path == "/a/old") RawHttpServer::send(fd, "HTTP/1.1 302 Found\r\nLocation: /b/new?q=1\r\n\r\n");
    else if (path == "/b/new?q=1") RawHttpServer::send(fd, "HTTP/1.1 301 Moved\r\nLocation: next\r\n\r\n");
    else if (path == "/b/next") RawHttpServer::send(fd, "HTTP/1.1 303 See Other\r\nlocation: final\r\n\r\n");
    else if (path == "/b/final") RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
    else RawHttpServer::send(fd, "HTTP/1.1 307 Again\r\nLocation: /loop\r\n\r\n");
  });
  const Download d = fetch(server.base() + "/a/old");
  EXPECT_TRUE(d.ok) << d.outcome.text();
  EXPECT_EQ(d.body, "done");
  EXPECT_EQ(d.outcome.redirects, 3);

  const std::size_t before = server.requests().size();
  const Download loop = fetch(server.base() + "/loop");
  EXPECT_FALSE(loop.ok);
  EXPECT_EQ(loop.outcome.failure, HttpFailure::TooManyRedirects);
  EXPECT_EQ(server.requests().size() - before, 1u + kMaxHttpRedirects);
}

TEST(HttpClientTest, ANegativeProgressResultAbortsTheDownload) {
  RawHttpServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
  const Download d = fetch(server.base() + "/", [](int) { return -1; });
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.outcome.failure, HttpFailure::Aborted);
  EXPECT_EQ(d.progress.size(), 1u);
  EXPECT_EQ(d.body, "");
}

TEST(HttpClientTest, ConnectTimeOutsAreTriedThreeTimes) {
  // A listener that never accepts and whose queue is full drops new connection attempts,
  // so they time out.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  HttpClient client(true);
  client.setTimeouts({std::chrono::milliseconds(150), std::chrono::milliseconds(1000)});
  ByteBuffer target;
  EXPECT_FALSE(client.httpDownload("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", target));
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::TimedOut);
  EXPECT_EQ(client.lastOutcome().connectAttempts, kMaxHttpConnectAttempts);
  ::close(filler);
  ::close(listener);
}

TEST(HttpClientTest, RefusedConnectsAndUnknownHostsFailAtOnce) {
  HttpClient client(true);
  ByteBuffer target;
  std::uint16_t closedPort;
  { RawHttpServer gone(answer("")); closedPort = gone.port(); }
  EXPECT_FALSE(client.httpDownload("http://127.0.0.1:" + std::to_string(closedPort) + "/", target));
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::ConnectFailed);
  EXPECT_EQ(client.lastOutcome().connectAttempts, 1);
  EXPECT_FALSE(client.httpDownload("http://no-such-host.invalid/", target));
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::UnknownHost);
  EXPECT_FALSE(client.httpDownload("ftp://127.0.0.1/", target));
  EXPECT_FALSE(client.httpDownload("127.0.0.1/no-scheme", target));
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::BadUrl);
  EXPECT_FALSE(client.httpDownload("http://" + std::string(128, 'h') + "/", target));
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::BadUrl);
}

TEST(HttpClientTest, HostNamesAreResolvedOnceAndCached) {
  RawHttpServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx"));
  HttpClient client(true);
  ByteBuffer target;
  const std::string url = "http://localhost:" + std::to_string(server.port()) + "/";
  ASSERT_TRUE(client.httpDownload(url, target)) << client.lastOutcome().text();
  ASSERT_TRUE(client.httpDownload(url, target));
  EXPECT_EQ(client.cachedHostCount(), 1u);
  EXPECT_EQ(server.requests().at(0).find("Host: localhost\r\n") != std::string::npos, true);
}

// Traces are switched on for this binary, before anything traces, so the test below can
// read them.
const bool kTracesOn = ::setenv("OSTREL_TRACE", "1", 1) == 0;

TEST(HttpClientTest, TracesNameTheAddressWithoutQueryOrCredentials) {
  ASSERT_TRUE(kTracesOn);
  RawHttpServer server(answer("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nT"));
  ::testing::internal::CaptureStderr();
  const Download d = fetch("http://alice:secret@127.0.0.1:" + std::to_string(server.port()) +
                           "/ostrel/login.a2.php?&id=1&u=YWxpY2U\n&p=c2VjcmV0\n");
  const std::string traces = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(d.ok);
  const std::string address = "http://127.0.0.1:" + std::to_string(server.port()) + "/ostrel/login.a2.php";
  EXPECT_NE(traces.find("http: GET " + address + "\n"), std::string::npos) << traces;
  EXPECT_NE(traces.find("http: GET " + address + ": 1 bytes (own socket)\n"), std::string::npos) << traces;
  for (const char* secret : {"alice", "secret", "YWxpY2U", "c2VjcmV0", "id="})
    EXPECT_EQ(traces.find(secret), std::string::npos) << secret;
}

TEST(HttpUrlTest, TracesShowNeitherQueryNorCredentials) {
  const struct {
    const char* url;
    const char* traced;
  } cases[] = {
      {"http://u:pw@example.com:8080/ostrel/login.a2.php?&id=1&u=dQ\n&p=cA\n", "http://example.com:8080/ostrel/login.a2.php"},
      {"https://example.com/a#frag", "https://example.com:443/a"},
      {"example.com/x?p=secret", "example.com/x"},
      {"mailto://user:pw@host?p=1", "host"},
  };
  for (const auto& c : cases) EXPECT_EQ(addressForTrace(c.url), c.traced) << c.url;
}

TEST(HttpUrlTest, ResolvesLocationsAndEncodesQueryValues) {
  const auto base = parseHttpUrl("http://h:81/dir/page.php?x=1");
  ASSERT_TRUE(base);
  EXPECT_EQ(resolveLocation(*base, "/root"), "http://h:81/root");
  EXPECT_EQ(resolveLocation(*base, "other.php"), "http://h:81/dir/other.php");
  EXPECT_EQ(resolveLocation(*base, "?y=2"), "http://h:81/dir/page.php?y=2");
  EXPECT_EQ(resolveLocation(*base, "HTTP://elsewhere/x"), "HTTP://elsewhere/x");
  EXPECT_EQ(resolveLocation(*base, "//cdn/x"), "http://cdn/x");
  EXPECT_EQ(percentEncode("Ferrow财经 a&b=c"), "Ferrow%E8%B4%A2%E7%BB%8F%20a%26b%3Dc");
}

}  // namespace
}  // namespace ostrel
