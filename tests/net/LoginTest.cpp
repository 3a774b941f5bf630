/*
 * Tests the login path: loginEncode, which is Base64 with '!', '_' and '-' for '+', '/' and '=',
 * broken with a line feed after every 72 characters; the seeded request number; and the parsing of
 * '|'-separated replies. requestLogin is then run against a raw loopback HTTP server to check its
 * three tries and its form-encoded POST body. applyLoginSession is last: it must copy the server
 * time and user name into the session values only after a success.
 */
#include "net/Login.h"

#include <gtest/gtest.h>

#include <atomic>

#include "net/RawHttpServer.h"
#include "platform/Base64.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

using testing::RawHttpServer;
using testing::requestPath;

// Content-Length tells the client where the body ends on a kept-alive connection.
std::string httpOk(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(LoginTest, EncodingBreaksLinesAfter72CharactersAndEndsWithALineFeed) {
  const std::string name54(54, 'n');
  const std::string name55(55, 'n');
  EXPECT_EQ(loginEncode(""), "");
  // "a" is "YQ==" in Base64: the padding becomes "--", followed by the final line feed.
  EXPECT_EQ(loginEncode("a"), "YQ--\n");
  EXPECT_EQ(loginEncode("\xfb\xff"), "!_8-\n");  // "+/8=" in plain Base64
  const std::string encoded54 = loginEncode(name54);
  // 54 bytes encode to exactly 72 characters, plus the line feed: 73.
  EXPECT_EQ(encoded54.size(), 73u);
  EXPECT_EQ(encoded54.find('\n'), 72u);
  const std::string encoded55 = loginEncode(name55);
  EXPECT_EQ(encoded55.find('\n'), 72u);
  EXPECT_EQ(encoded55.back(), '\n');
  // 55 bytes encode to 76 characters: 72, a line feed, the last 4, and a closing line feed, 78 in
  // all.
  EXPECT_EQ(encoded55.size(), 72u + 1 + 4 + 1);
  std::string plain = encoded55;
  std::erase(plain, '\n');
  // Mapping the three substitutes back gives standard Base64, which base64Decode can check.
  for (char& c : plain) c = c == '!' ? '+' : c == '_' ? '/' : c == '-' ? '=' : c;
  EXPECT_EQ(base64Decode(plain), name55);
}

TEST(LoginTest, RequestNumberStaysInRange) {
  // The seeds include 0 and the largest 32-bit value; the result must stay within 0..10000
  // inclusive, and equal seeds give equal numbers.
  for (std::uint32_t seed : {0u, 1u, 1700000000u, 0xffffffffu}) {
    const int id = randomRequestNumber(seed);
    EXPECT_GE(id, 0);
    EXPECT_LE(id, 10000);
  }
  EXPECT_EQ(randomRequestNumber(42), randomRequestNumber(42));
}

TEST(LoginTest, RepliesDecideTheOutcome) {
  struct Case {
    const char* reply;
    bool succeeded;
    std::optional<std::int64_t> time;
    std::int64_t version;
    bool newVersion;
    const char* failureText;
  };
  // Reply fields are status, time, version and text. Upper-case T, F and L succeed, while E and
  // lower-case t fail. A trailing CRLF and extra fields are ignored. A time that does not parse
  // gives no time, and an empty version falls back to kProgramVersion. Only 20130101 counts as new
  // here. A failure keeps no time or version, and an empty or missing text becomes
  // kLoginFailedText.
  const Case cases[] = {
      {"T|1700000000|20130101|欢迎", true, 1700000000, 20130101, true, "欢迎"},
      {"T|1700000000|20120522|欢迎\r\n", true, 1700000000, 20120522, false, "欢迎"},
      {"F|1700000000||hi", true, 1700000000, kProgramVersion, false, "hi"},
      {"L|1700000000|20120521|x|extra", true, 1700000000, 20120521, false, "x"},
      {"T|not a time|20120522|x", true, std::nullopt, 20120522, false, "x"},
      {"E|1700000000|20120522|用户名或密码错误", false, std::nullopt, kProgramVersion, false, "用户名或密码错误"},
      {"E|1700000000|20120522|", false, std::nullopt, kProgramVersion, false, kLoginFailedText},
      {"T|1700000000|20120522", false, std::nullopt, kProgramVersion, false, kLoginFailedText},
      {"", false, std::nullopt, kProgramVersion, false, kLoginFailedText},
      {"t|1|2|lower case is no success", false, std::nullopt, kProgramVersion, false, "lower case is no success"},
  };
  for (const Case& c : cases) {
    const LoginReply r = parseLoginReply(c.reply);
    EXPECT_EQ(r.succeeded, c.succeeded) << c.reply;
    EXPECT_EQ(r.serverTime, c.time) << c.reply;
    EXPECT_EQ(r.latestVersion, c.version) << c.reply;
    EXPECT_EQ(r.newVersion, c.newVersion) << c.reply;
    EXPECT_EQ(r.failureText, c.failureText) << c.reply;
  }
}

// The credentials travel in a posted form, never in the address, without line feeds.
TEST(LoginTest, TriesThreeTimesAndPostsTheCredentialsInTheBody) {
  // Counts handler calls; the first two return without sending anything.
  std::atomic<int> connections{0};
  std::string body;
  RawHttpServer server([&](RawHttpServer&, int fd, const std::string& head) {
    // The first two connections close without an answer.
    if (++connections < 3) return;
    body = testing::requestBody(fd, head);
    RawHttpServer::send(fd, httpOk("T|1700000123|20120522|欢迎使用"));
  });
  HttpClient client(true);
  const std::string user(60, 'u');
  const LoginResult result = requestLogin(client, server.base() + "/", user, "pw");
  EXPECT_TRUE(result.answered);
  EXPECT_TRUE(result.reply.succeeded);
  EXPECT_EQ(result.reply.message, "欢迎使用");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The head runs up to and including the blank line that ends the headers.
  const std::string head = requests[2].substr(0, requests[2].find("\r\n\r\n") + 4);
  EXPECT_EQ(head.rfind("POST /ostrel/login.a2.php HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << head;
  std::string encodedUser = loginEncode(user);
  std::erase(encodedUser, '\n');
  EXPECT_EQ(body.rfind("id=", 0), 0u) << body;
  // "pw" encodes to "cHc=", shown as "cHc-".
  EXPECT_NE(body.find("&u=" + encodedUser + "&p=cHc-"), std::string::npos) << body;
  EXPECT_EQ(body.find('\n'), std::string::npos);
  // Checking the head, which includes the request line, shows the credentials are absent from the
  // path.
  EXPECT_EQ(head.find(encodedUser), std::string::npos);
  EXPECT_EQ(head.find("cHc-"), std::string::npos);

  // A successful reply sets serviceNow() from its time and sets userName().
  applyLoginSession(result.reply, user);
  EXPECT_EQ(serviceNow(), 1700000123);
  EXPECT_EQ(userName(), user);
}

TEST(LoginTest, FailuresNeedNoServerOrStopAfterThreeTries) {
  HttpClient client(true);
  // An empty user or password fails with kEmptyCredentialsText before any connection is made, so
  // the address may point at a closed port.
  EXPECT_EQ(requestLogin(client, "http://127.0.0.1:1/", "", "pw").reply.failureText, kEmptyCredentialsText);
  EXPECT_EQ(requestLogin(client, "http://127.0.0.1:1/", "u", "").reply.failureText, kEmptyCredentialsText);

  // A handler that never answers: requestLogin sends exactly three requests, then reports the
  // reply as unanswered.
  RawHttpServer silent([](RawHttpServer&, int, const std::string&) {});
  const LoginResult result = requestLogin(client, silent.base() + "/", "u", "p");
  EXPECT_FALSE(result.answered);
  EXPECT_FALSE(result.reply.succeeded);
  EXPECT_EQ(result.reply.failureText, kLoginFailedText);
  EXPECT_EQ(silent.requests().size(), 3u);

  // The failed reply carries no time, so applying it leaves serviceNow() as it was.
  const std::int64_t before = serviceNow();
  applyLoginSession(result.reply, "nobody");
  EXPECT_EQ(serviceNow(), before);
}

}  // namespace
}  // namespace ostrel
