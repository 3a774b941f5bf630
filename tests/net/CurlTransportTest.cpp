// The proxy transport through real proxies started on loopback: tinyproxy (HTTP, with
// Basic proxy credentials) and microsocks (SOCKS5 with user and password); https with
// certificate verification against a self-signed openssl server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "net/HttpClient.h"
#include "net/RawHttpServer.h"
#include "support/ChildProcess.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::RawHttpServer;
using testing::answer;
using testing::findProgram;
using testing::freeLoopbackPort;

constexpr const char* kProxyUser = "proxyuser";
constexpr const char* kProxyPassword = "proxy pass:word";

class CurlTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("curl-transport-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A target that tells in its body whether the request came through tinyproxy (which adds
  // a Via header) and which agent asked.
  static RawHttpServer::Handler reportVia() {
    return [](RawHttpServer&, int fd, const std::string& request) {
      const bool via = request.find("\r\nVia: ") != std::string::npos;
      const bool agent = request.find("\r\nUser-Agent: 52ferrow\r\n") != std::string::npos;
      const std::string body = std::string(via ? "via proxy" : "direct") + (agent ? ", 52ferrow" : ", other agent");
      RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
  }

  static std::string fetch(HttpClient& client, const std::string& url) {
    ByteBuffer body;
    if (!client.httpDownload(url, body, 128)) return "failed: " + client.lastOutcome().text();
    return std::string(body.bytes().begin(), body.bytes().end());
  }

  static HttpProxy namedProxy(HttpProxyKind kind, std::uint16_t port, std::string user, std::string password) {
    return HttpProxy{HttpAccessMode::NamedProxy, kind, "127.0.0.1", port, std::move(user), std::move(password)};
  }

  fs::path dir_;
};

TEST_F(CurlTransportTest, HttpProxyWithCredentials) {
  const std::string tinyproxy = findProgram("tinyproxy");
  if (tinyproxy.empty()) GTEST_SKIP() << "tinyproxy is not installed (scripts/setup installs it)";
  const std::uint16_t port = freeLoopbackPort();
  const std::string config = (dir_ / "tinyproxy.conf").string();
  std::ofstream(config) << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 8\n"
                        << "BasicAuth " << kProxyUser << " proxypassword\nLogLevel Error\n";
  ChildProcess proxy({tinyproxy, "-d", "-c", config}, {}, (dir_ / "tinyproxy.log").string());
  ASSERT_TRUE(proxy.listensOn(port)) << proxy.output();
  RawHttpServer target(reportVia());

  HttpClient client(true);
  client.setProxy(namedProxy(HttpProxyKind::Http, port, kProxyUser, "proxypassword"));
  EXPECT_EQ(fetch(client, target.base() + "/x"), "via proxy, 52ferrow");
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::None);

  client.setProxy(namedProxy(HttpProxyKind::Http, port, kProxyUser, "wrong"));
  EXPECT_EQ(fetch(client, target.base() + "/x").rfind("failed", 0), 0u);
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::Status) << "the proxy refuses the wrong password";
  EXPECT_EQ(target.requests().size(), 1u);

  // Access mode 0 takes the proxy from the environment, mode 1 ignores it.
  ::setenv("http_proxy", ("http://" + std::string(kProxyUser) + ":proxypassword@127.0.0.1:" + std::to_string(port)).c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  HttpClient periodic;
  periodic.setProxy(HttpProxy{HttpAccessMode::System});
  EXPECT_EQ(fetch(periodic, target.base() + "/y"), "via proxy, 52ferrow");
  periodic.setProxy(HttpProxy{HttpAccessMode::Direct});
  EXPECT_EQ(fetch(periodic, target.base() + "/y"), "direct, 52ferrow");
  ::unsetenv("http_proxy");
}

TEST_F(CurlTransportTest, Socks5ProxyWithUserAndPassword) {
  const std::string microsocks = findProgram("microsocks");
  if (microsocks.empty()) GTEST_SKIP() << "microsocks is not installed (scripts/setup installs it)";
  const std::uint16_t port = freeLoopbackPort();
  ChildProcess proxy({microsocks, "-i", "127.0.0.1", "-p", std::to_string(port), "-u", kProxyUser, "-P", kProxyPassword},
                     {}, (dir_ / "microsocks.log").string());
  ASSERT_TRUE(proxy.listensOn(port)) << proxy.output();
  RawHttpServer target(reportVia());

  HttpClient client(true);
  client.setProxy(namedProxy(HttpProxyKind::Socks5, port, kProxyUser, kProxyPassword));
  EXPECT_EQ(fetch(client, target.base() + "/x"), "direct, 52ferrow");
  ASSERT_EQ(target.requests().size(), 1u);

  client.setProxy(namedProxy(HttpProxyKind::Socks5, port, kProxyUser, "wrong"));
  EXPECT_EQ(fetch(client, target.base() + "/x").rfind("failed", 0), 0u);
  EXPECT_EQ(target.requests().size(), 1u) << "a refused proxy login reaches nothing";
}

TEST_F(CurlTransportTest, FollowsRedirectsWithinTheCapAndRefusesErrorPages) {
  RawHttpServer server([](RawHttpServer&, int fd, const std::string& request) {
    const std::string path = testing::requestPath(request);
    if (path == "/start") RawHttpServer::send(fd, "HTTP/1.1 302 Found\r\nLocation: /end\r\nContent-Length: 5\r\n\r\nmoved");
    else if (path == "/end") RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nend");
    else if (path == "/missing") RawHttpServer::send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
    else if (path == "/short") RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc");
    else RawHttpServer::send(fd, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
  });
  HttpClient client;  // a short-lived client: always the libcurl transport
  EXPECT_EQ(fetch(client, server.base() + "/start"), "end");
  EXPECT_EQ(fetch(client, server.base() + "/missing").rfind("failed", 0), 0u);
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::Status);
  EXPECT_EQ(fetch(client, server.base() + "/short").rfind("failed", 0), 0u);
  const std::size_t before = server.requests().size();
  EXPECT_EQ(fetch(client, server.base() + "/loop").rfind("failed", 0), 0u);
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::TooManyRedirects);
  EXPECT_EQ(server.requests().size() - before, 1u + kMaxHttpRedirects);

  int calls = 0;
  ByteBuffer body;
  EXPECT_FALSE(client.httpDownload(server.base() + "/end", body, 0, {}, [&](int) { return ++calls, -1; }));
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::Aborted);
  EXPECT_EQ(calls, 1);
}

// A posted form goes as the body on both transports; a redirect answer is not followed,
// so the form never reaches an address its sender did not name.
TEST_F(CurlTransportTest, PostedFormsTravelInTheBodyAndAreNotRedirected) {
  RawHttpServer server([](RawHttpServer&, int fd, const std::string& request) {
    const std::string path = testing::requestPath(request);
    const std::string body = testing::requestBody(fd, request);
    if (path == "/moved") {
      RawHttpServer::send(fd, "HTTP/1.1 307 Temporary Redirect\r\nLocation: /form\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    const bool form = request.rfind("POST /form HTTP/1.1\r\n", 0) == 0 &&
                      request.find("Content-Type: application/x-www-form-urlencoded\r\n") != std::string::npos;
    const std::string answer = form ? "got " + body : "not a form";
    RawHttpServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer);
  });
  for (const bool own : {false, true}) {
    HttpClient client(own);  // the short-lived client goes through libcurl
    ByteBuffer body;
    ASSERT_TRUE(client.httpPostForm(server.base() + "/form", "a=1&b=two", body)) << own;
    EXPECT_EQ(std::string(body.bytes().begin(), body.bytes().end()), "got a=1&b=two") << own;
    const std::size_t before = server.requests().size();
    EXPECT_FALSE(client.httpPostForm(server.base() + "/moved", "a=1", body)) << own;
    EXPECT_EQ(client.lastOutcome().failure, HttpFailure::RedirectFailed) << own;
    EXPECT_EQ(server.requests().size() - before, 1u) << own;
  }
}

TEST_F(CurlTransportTest, HttpsVerifiesTheCertificate) {
  const std::string openssl = findProgram("openssl");
  if (openssl.empty()) GTEST_SKIP() << "openssl is not installed";
  const std::string key = (dir_ / "key.pem").string();
  const std::string cert = (dir_ / "cert.pem").string();
  const std::string make = openssl + " req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::uint16_t port = freeLoopbackPort();
  ChildProcess server({openssl, "s_server", "-quiet", "-www", "-accept", std::to_string(port), "-cert", cert, "-key", key},
                      {}, (dir_ / "s_server.log").string());
  ASSERT_TRUE(server.listensOn(port)) << server.output();
  HttpClient client(true);  // even the process-wide client sends https:// through libcurl
  ByteBuffer body;
  EXPECT_FALSE(client.httpDownload("https://127.0.0.1:" + std::to_string(port) + "/", body));
  EXPECT_EQ(client.lastOutcome().failure, HttpFailure::Transport);
  EXPECT_NE(client.lastOutcome().detail.find("certificate"), std::string::npos) << client.lastOutcome().detail;
}

}  // namespace
}  // namespace ostrel
