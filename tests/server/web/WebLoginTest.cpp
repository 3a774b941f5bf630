// The login, heartbeat and server-list endpoints as the registry answers them, the
// accounts file and the failed-login lock, without a socket.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <atomic>
#include <thread>
#include <vector>
#include <string>

#include "platform/TextCodec.h"
#include "server/web/LoginFieldDecoding.h"
#include "server/web/WebEndpoints.h"

namespace ostrel {
namespace {

// The fixed wall-clock time, which appears as the first field of every login reply (kHead).
constexpr std::int64_t kNow = 1700000000;

// The client's login encoding: standard Base64, a line feed after every 72 characters and
// after the last line, then "+" -> "!", "/" -> "_", "=" -> "-".
std::string loginEncode(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  // Packs each group of up to three bytes into a 24-bit value, with missing bytes as zero. It then
  // takes four 6-bit indices and writes '=' for each place a missing byte would fill. Example:
  // "demo" gives "ZGVtbw==": four characters from "dem", then "bw" and two '=' from "o".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
    b64 += alphabet[(v >> 18) & 63];
    b64 += alphabet[(v >> 12) & 63];
    b64 += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    b64 += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
  }
  std::string out;
  for (std::size_t i = 0; i < b64.size(); ++i) {
    const char c = b64[i];
    out += c == '+' ? '!' : c == '/' ? '_' : c == '=' ? '-' : c;
    // A line feed follows every 72nd character (54 input bytes) and also the last character. After
    // the mapping, "ZGVtbw==" becomes "ZGVtbw--" followed by a line feed.
    if ((i + 1) % 72 == 0 || i + 1 == b64.size()) out += '\n';
  }
  return out;
}

TEST(LoginFieldDecoding, ReversesTheClientEncoding) {
  // Sixty bytes encode to 80 characters, so a line feed falls after character 72 as well as at the
  // end.
  const std::string longName(60, 'x');  // over 54 bytes: the encoding breaks its line
  ASSERT_NE(loginEncode(longName).find('\n'), loginEncode(longName).size() - 1);
  for (const std::string& text : {std::string("demo"), std::string("\xfb\xff"), longName, std::string("张三")}) {
    EXPECT_EQ(decodeLoginField(loginEncode(text)), text) << text;
    std::string stripped = loginEncode(text);  // the client's transport drops the line feeds
    std::erase(stripped, '\n');
    EXPECT_EQ(decodeLoginField(stripped), text) << text;
  }
  // "!_8-" maps back to "+/8=", the Base64 of the two bytes 0xfb 0xff. This checks that all three
  // substitutions are reversed.
  EXPECT_EQ(decodeLoginField("!_8-"), std::string("\xfb\xff"));
  // Rejected: a character outside the alphabet, a group without its padding, and text after the
  // padding.
  for (const char* bad : {"@@@@", "ZGVtbw", "ZGVtbw--x"}) EXPECT_FALSE(decodeLoginField(bad)) << bad;
}

// Each test gets a directory named by process id and test name, removed both before and after the
// test. The lock's clock is the lambda reading steady_, so a test moves that time simply by
// assigning steady_. SetUp also creates the account demo with the password demo.
class WebLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ostrel-web-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    WebSettings settings;
    settings.dataDir = dir_.string();
    settings.clock = fixedClock(kNow);
    settings.quoteServerAddress = "0.0.0.0";
    settings.otherQuoteServers = {"北方电信,10.0.0.2"};
    context_ = std::make_shared<WebContext>(settings, HashCost::Minimum, [this] { return steady_; });
    installWebEndpoints(registry_, context_);
    ASSERT_TRUE(context_->accounts.setPassword("demo", "demo"));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Every request comes from the same fixed local and remote addresses; the server list uses the
  // local one.
  WebReply get(const std::string& path, std::multimap<std::string, std::string> params = {}) {
    WebRequest request;
    request.path = path;
    request.params = std::move(params);
    request.localAddress = "192.168.1.7";
    request.remoteAddress = "10.0.0.9";
    return registry_.answer(request);
  }
  std::string login(const std::string& user, const std::string& password) {
    // Sends the user and password in the client's encoding under u and p, together with a fixed
    // id.
    return get("/ostrel/login.a2.php", {{"id", "42"}, {"u", loginEncode(user)}, {"p", loginEncode(password)}}).body;
  }

  std::filesystem::path dir_;
  std::int64_t steady_ = 1000;
  WebRegistry registry_;
  std::shared_ptr<WebContext> context_;
};

// Every login reply starts with the wall-clock time and a fixed second field, after a leading T
// (accepted) or E (refused).
const std::string kHead = std::to_string(kNow) + "|20120522|";

TEST_F(WebLoginTest, LoginRepliesCarryTimeVersionAndText) {
  ASSERT_TRUE(context_->accounts.setPassword("张三", "密码"));
  struct Case {
    std::string user, password, reply;
  } cases[] = {
      {"demo", "demo", "T|" + kHead + "欢迎您，demo"},
      {"demo", "Demo", "E|" + kHead + "用户名或密码错误"},
      {"nobody", "demo", "E|" + kHead + "用户名或密码错误"},
      {"张三", "密码", "T|" + kHead + "欢迎您，张三"},
      {utf8ToGbk("张三"), "密码", "T|" + kHead + "欢迎您，张三"},  // a client on the GBK code page
  };
  for (const Case& c : cases) EXPECT_EQ(login(c.user, c.password), c.reply) << c.user << "/" << c.password;

  // Missing fields and fields that fail to decode get the same reply as a wrong password.
  EXPECT_EQ(get("/ostrel/login.a2.php").body, "E|" + kHead + "用户名或密码错误");
  EXPECT_EQ(get("/ostrel/login.a2.php", {{"u", "@@"}, {"p", "@@"}}).body, "E|" + kHead + "用户名或密码错误");
}

TEST_F(WebLoginTest, HeartbeatAnswersTheServerTime) {
  // A t parameter, even an empty one, makes the request a heartbeat: the reply is the time
  // followed by "|1".
  EXPECT_EQ(get("/ostrel/login.a2.php", {{"t", ""}}).body, std::to_string(kNow) + "|1");
}

TEST_F(WebLoginTest, FiveFailuresWithinAMinuteLockTheNameForAMinute) {
  const std::string locked = "E|" + kHead + "尝试次数过多，请稍后再试";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(login("demo", "wrong"), "E|" + kHead + "用户名或密码错误");
    // The failures come at steady times 1000, 1010, 1020, 1030 and 1040.
    steady_ += 10;
  }
  // The fifth failure came at 1040: the name is locked until 1100.
  EXPECT_EQ(login("demo", "demo"), locked);  // even the right password
  // The lock applies to one name only; a failure for another name still gets the ordinary
  // wrong-password reply.
  EXPECT_EQ(login("nobody", "x"), "E|" + kHead + "用户名或密码错误");  // other names go on
  // 1099 is still inside the minute after the fifth failure; at 1100 the lock has ended.
  steady_ = 1099;
  EXPECT_EQ(login("demo", "demo"), locked);
  steady_ = 1100;
  EXPECT_EQ(login("demo", "demo"), "T|" + kHead + "欢迎您，demo");
}

TEST_F(WebLoginTest, FailuresSpreadOverMoreThanAMinuteDoNotLock) {
  for (int i = 0; i < 8; ++i) {
    // A locked reply also starts with 'E', so only the final check can tell whether a lock
    // happened.
    EXPECT_EQ(login("demo", "wrong")[0], 'E');
    steady_ += 15;
  }
  // The last failure was at 1105 and this login comes at 1120. The five failures from 1045 to 1105
  // span a full 60 s, and a lock from them would still hold at 1120, so five failures spanning
  // exactly 60 s do not lock.
  EXPECT_EQ(login("demo", "demo")[0], 'T');
}

TEST_F(WebLoginTest, ServerListNamesOurQuoteServerFirst) {
  // The first entry is the request's local address, followed by the configured servers in order,
  // with entries separated by '|'.
  EXPECT_EQ(get("/ostrel/live/hq_server.php").body, "Ostrel行情服务器,192.168.1.7|北方电信,10.0.0.2");
  EXPECT_EQ(get("/ostrel/live/install.php", {{"p", "5"}, {"f", "0"}}).status, 200);
  // Unknown pages, the root, a similar name and a path without its leading '/' all have no route.
  for (const char* path : {"/ostrel/nothing.php", "/", "/ostrel/login.b2.php", "ostrel/login.a2.php"}) {
    EXPECT_EQ(get(path).status, 404) << path;
  }
}

TEST_F(WebLoginTest, AccountsFileHoldsHashesReadableOnlyByItsOwner) {
  ASSERT_TRUE(context_->accounts.setPassword("demo", "n3w-secret"));
  const std::string path = AccountStore::pathIn(dir_.string());
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // The file holds no plain password, only a tab-separated name and an argon2id hash.
  EXPECT_EQ(text.str().find("n3w-secret"), std::string::npos);
  EXPECT_NE(text.str().find("demo\t$argon2id$"), std::string::npos);
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // Only the owner's read and write bits are set.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A second store over the same file (another process adding a user) is seen at once.
  AccountStore other(path, HashCost::Minimum);
  // A second store is not kept in step with the first in any way, so the first reads the file
  // again when verifying.
  ASSERT_TRUE(other.setPassword("later", "pw"));
  EXPECT_TRUE(context_->accounts.verify("later", "pw"));
  EXPECT_TRUE(context_->accounts.verify("demo", "n3w-secret"));
  EXPECT_FALSE(context_->accounts.verify("demo", "demo"));

  std::string error;
  // Rejected names: an empty name, a tab, a line feed, 256 characters and a byte pair that is not
  // valid UTF-8.
  for (const std::string& bad : {std::string(), std::string("a\tb"), std::string("a\nb"), std::string(256, 'n'),
                                 std::string("\xd5\xc5")}) {
    EXPECT_FALSE(other.setPassword(bad, "pw", &error)) << bad;
  }
  // An empty password is refused as well.
  EXPECT_FALSE(other.setPassword("x", "", &error));
}

// Checks run side by side: right, wrong and unknown-name attempts from many threads at
// once each get their own answer.
TEST_F(WebLoginTest, PasswordChecksRunningAtOnceEachGetTheirOwnAnswer) {
  // A separate store over the same file, so that only the store is exercised and not the endpoints
  // or the lock.
  AccountStore store(AccountStore::pathIn(dir_.string()), HashCost::Minimum);
  ASSERT_TRUE(store.setPassword("alice", "a-pw"));
  ASSERT_TRUE(store.setPassword("bob", "b-pw"));
  struct Attempt {
    const char* name;
    const char* password;
    bool accepted;
  };
  // Right pairs, a password belonging to the other user, an empty password, an unknown name and an
  // empty name.
  const Attempt attempts[] = {{"alice", "a-pw", true}, {"bob", "b-pw", true},    {"alice", "b-pw", false},
                              {"bob", "", false},      {"carol", "a-pw", false}, {"", "b-pw", false}};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Four rounds of six attempts make 24 threads verifying on one store at once.
  for (int round = 0; round < 4; ++round) {
    for (const Attempt& attempt : attempts) {
      // Each thread copies its attempt and shares only the store and the error counter.
      threads.emplace_back([&store, &wrong, attempt] {
        if (store.verify(attempt.name, attempt.password) != attempt.accepted) ++wrong;
      });
    }
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace ostrel
