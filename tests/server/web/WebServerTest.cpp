// The web side on a real socket: HTTP and HTTPS, the bind rules and 404 for paths
// nobody serves.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "server/web/WebEndpoints.h"
#include "server/web/WebServer.h"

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
    auto context = std::make_shared<WebContext>(settings, HashCost::Minimum);
    ASSERT_TRUE(context->accounts.setPassword("demo", "demo"));
    installWebEndpoints(registry_, context);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A self-signed P-256 certificate for 127.0.0.1 and its key, as PEM files.
  void writeCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE* out = std::fopen(certPath.c_str(), "w");
    PEM_write_X509(out, cert);
    std::fclose(out);
    out = std::fopen(keyPath.c_str(), "w");
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  std::filesystem::path dir_;
  WebRegistry registry_;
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

TEST_F(WebServerTest, ServesHttpsWithACertificate) {
  const std::string cert = (dir_ / "cert.pem").string(), key = (dir_ / "key.pem").string();
  writeCertificate(cert, key);
  WebServer server(registry_);
  WebServerOptions options;
  options.port = 0;
  options.tlsCertFile = cert;
  options.tlsKeyFile = key;
  std::string error;
  ASSERT_TRUE(server.start(options, &error)) << error;
  EXPECT_TRUE(server.tls());
  httplib::SSLClient client("127.0.0.1", server.port());
  client.set_ca_cert_path(cert.c_str());
  client.enable_server_certificate_verification(false);
  const auto reply = client.Get(kDemoLogin);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "T|1700000000|20120522|欢迎您，demo");

  httplib::Client plain("127.0.0.1", server.port());  // plain HTTP on the HTTPS port gets nothing
  plain.set_read_timeout(2, 0);
  const auto refused = plain.Get(kDemoLogin);
  EXPECT_TRUE(!refused || refused->status != 200);
}

TEST_F(WebServerTest, RefusesBadOptions) {
  const std::string cert = (dir_ / "cert.pem").string(), key = (dir_ / "key.pem").string();
  writeCertificate(cert, key);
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

// A raw client socket on the server's port.
int connectRaw(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer), 0);
  return fd;
}

// Everything until the server closes (or five seconds pass).
std::string readAll(int fd) {
  std::string all;
  char chunk[4096];
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) all.append(chunk, static_cast<std::size_t>(n));
  return all;
}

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
    const int fd = connectRaw(server.port());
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
  const int held[] = {connectRaw(server.port()), connectRaw(server.port())};
  const int over = connectRaw(server.port());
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

}  // namespace
}  // namespace ostrel
