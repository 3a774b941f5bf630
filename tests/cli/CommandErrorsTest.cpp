// What every ostrel-cli command says when it cannot do its work: exit 2 for a wrong
// command line, 1 for a failure, with the file or address and the cause in the message,
// and never a warning of Qt's, on a machine without a login session or a display.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "market/CodeList.h"
#include "support/DemoMarketFolder.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// A loopback port bound but not listening: a connection to it is refused at once, and no
// other program can take the port while the test holds it.
class RefusingPort {
 public:
  // Binds the socket to loopback with port 0, so the kernel picks a free port; getsockname then
  // reads that choice back. The socket never listens, so a connection to it is refused.
  RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this length as the room in address and writes back the size it filled.
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // sin_port is in network byte order, and ntohs turns it into the number the commands are
    // given.
    port_ = std::to_string(ntohs(address.sin_port));
  }
  // Closing the socket frees the port, so every case that names dead.port() must run while this
  // object lives.
  ~RefusingPort() { ::close(fd_); }
  const std::string& port() const { return port_; }

 private:
  int fd_;
  std::string port_;
};

// One demo market serves every test of the suite: the static members are filled once in
// SetUpTestSuite before the first test and released after the last.
class CommandErrorsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    market_ = std::make_unique<testing::DemoMarketFolder>("cli-errors", DemoOptions{30, 3, 0});
    ASSERT_TRUE(market_->generated());
    root_ = market_->root();
    // "empty" is a data directory with no codelist.dat, and "config" is what XDG_CONFIG_HOME
    // points at, so the command reads no configuration from outside the test folder.
    fs::create_directories(root_ / "empty");
    fs::create_directories(root_ / "config");
    CodeList codes;
    // stock_ is the first code of the generated list, so the cases that need a real stock get one
    // that exists.
    ASSERT_TRUE(codes.load(market_->dir() + "/codelist.dat"));
    stock_ = codeText(codes.idAt(0));
    // password serves both as a password file and as a file to sign; a-file is a plain file, so
    // any path below it fails with "Not a directory"; notes.txt is a file that dump refuses.
    std::ofstream(root_ / "password") << "secret\n";
    std::ofstream(root_ / "a-file") << "not a folder\n";
    std::ofstream(root_ / "notes.txt") << "not a data file\n";
  }
  static void TearDownTestSuite() { market_.reset(); }

  // ostrel-cli as a service or a cron job runs it: no login session, no display.
  static testing::CommandRun cli(const std::string& arguments) {
    // env -u removes the session and display variables before the command starts; 2>&1 joins
    // stderr to stdout so that error messages show up in the captured output.
    return testing::runCommand("env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME=" +
                               (root_ / "config").string() + " " + OSTREL_CLI_PATH + " " + arguments + " 2>&1");
  }
  static std::string path(const char* relative) { return (root_ / relative).string(); }

  static inline std::unique_ptr<testing::DemoMarketFolder> market_;
  static inline fs::path root_;
  static inline std::string stock_;
};

// One command line, the exit code it must give, and the text fragments its output must contain.
struct ErrorCase {
  std::string arguments;
  int exitCode;
  std::vector<std::string> said;  // fragments of the output, in any order
};

TEST_F(CommandErrorsTest, ExitCodesAndMessagesNameWhatFailedAndWhy) {
  // dead stays open across the whole loop, so the quote, sync, fetch, ranking and login cases
  // always meet a refused connection.
  const RefusingPort dead;
  const std::string deadWeb = "http://127.0.0.1:" + dead.port() + "/";
  const std::string empty = path("empty"), market = market_->dir(), password = path("password");
  // The system's message for a missing file; each case only checks that it appears, next to the
  // path it belongs to.
  const std::string noSuchFile = "No such file or directory";
  const ErrorCase cases[] = {
      // The command line itself is wrong: 2.
      {"", 2, {"subcommand"}},
      {"no-such-command", 2, {"no-such-command"}},
      {"render --data-dir " + market + " --stock " + stock_, 2, {"--out", "required"}},
      {"render --data-dir " + market + " --stock " + stock_ + " --size 12 --out x.png", 2, {"--size", "\"12\""}},
      {"fetch " + deadWeb + " --proxy nonsense", 2, {"--proxy", "HOST:PORT", "\"nonsense\""}},
      {"ranking --web " + deadWeb + " --command 1", 2, {"1 is not a ranking command"}},
      {"quote --data-dir " + market + " --sort nothing", 2, {"\"nothing\" is not a column"}},
      {"flow --data-dir " + market + " --stock " + stock_ + " --big --counts", 2, {"--big", "--counts"}},
      {"formula --data-dir " + market + " --stock " + stock_, 2, {"--name", "--text"}},
      {"sync --data-dir " + empty + " --stocks xyz", 2, {"\"xyz\" is not a stock code"}},
      {"dump " + path("notes.txt"), 2, {path("notes.txt"), "is not a file of the data directory"}},
      {"login --user u --password-file " + password + " --config a --data-dir b", 2, {"--config", "--data-dir"}},
      // A file, an address or the data fails: 1, naming it and the cause.
      {"render --data-dir " + empty + " --stock 600000 --out x.png", 1, {empty + "/codelist.dat", noSuchFile}},
      {"render --data-dir " + market + " --stock 999999 --out x.png", 1, {"\"999999\"", market + "/codelist.dat"}},
      {"render --data-dir " + market + " --stock " + stock_ + " --out " + path("a-file/x.png"), 1,
       {path("a-file/x.png"), "Not a directory"}},
      {"chips --data-dir " + empty + " --stock 600000", 1, {empty + "/codelist.dat", noSuchFile}},
      {"flow --data-dir " + empty + " --stock 600000", 1, {empty + "/codelist.dat", noSuchFile}},
      {"quote --data-dir " + empty, 1, {empty + "/codelist.dat", noSuchFile}},
      {"quote --data-dir " + market + " --host 127.0.0.1 --port " + dead.port(), 1, {"127.0.0.1:" + dead.port(), "no reply"}},
      {"find --data-dir " + empty + " 600", 1, {empty + "/codelist.dat", noSuchFile}},
      {"screen --data-dir " + empty + " --text C", 1, {empty + "/codelist.dat", noSuchFile}},
      {"formula --data-dir " + empty + " --stock 600000 --text C", 1, {empty + "/day/", noSuchFile}},
      {"formula --data-dir " + empty + " --stock 600000 --name MACD", 1, {empty + "/", "formula set", noSuchFile}},
      {"formula --data-dir " + empty + " --stock 600000 --text C --formula-key-file " + path("nothing"), 1,
       {path("nothing"), noSuchFile}},
      {"sync --data-dir " + path("a-file/data"), 1, {path("a-file/data"), "Not a directory"}},
      {"sync --data-dir " + empty + " --host 127.0.0.1 --port " + dead.port(), 1,
       {"127.0.0.1:" + dead.port(), "no quote server answers"}},
      {"dump " + path("empty/codelist.dat"), 1, {path("empty/codelist.dat"), noSuchFile}},
      {"fetch " + deadWeb + "page", 1, {deadWeb + "page", "connect failed"}},
      {"ranking --web " + deadWeb + " --command 4045", 1, {deadWeb, "connect failed"}},
      {"login --web " + deadWeb + " --user u --password-file " + path("nothing"), 1, {path("nothing"), noSuchFile}},
      {"login --web " + deadWeb + " --user u --password-file " + password + " --config " + path("empty/run.ini"), 1,
       {deadWeb, "connect failed"}},
      {"release-key --out " + path("a-file/keys"), 1, {path("a-file/keys"), "Not a directory"}},
      {"release-sign --key " + path("nothing") + " --version 20130101 " + password, 1, {path("nothing"), noSuchFile}},
  };
  // Each case runs as its own process, and every failure report carries the arguments and the full
  // output, so the failing case can be told apart from the rest.
  for (const ErrorCase& c : cases) {
    const auto run = cli(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    for (const std::string& fragment : c.said)
      EXPECT_NE(run.output.find(fragment), std::string::npos) << c.arguments << "\nwants: " << fragment << "\n" << run.output;
    // Qt's QStandardPaths warnings start with that class name, so any mention of it fails the
    // case.
    EXPECT_EQ(run.output.find("QStandardPaths"), std::string::npos) << c.arguments << "\n" << run.output;
  }
}

// A successful render with no session must print only its own lines: each one starts with "render:
// " or with the output path and ": ".
TEST_F(CommandErrorsTest, RenderWithoutASessionPrintsOnlyItsOwnLines) {
  const auto run = cli("render --data-dir " + market_->dir() + " --stock " + stock_ + " --out " + path("kline.png"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::exists(path("kline.png")));
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.rfind("render: ", 0) == 0 || line.rfind(path("kline.png") + ": ", 0) == 0) << line;
}

// None of release, keys or 2024 exists beforehand, so the command has to create every level of the
// path.
TEST_F(CommandErrorsTest, ReleaseKeyMakesItsPrivateFolderWithItsParents) {
  const std::string folder = path("release/keys/2024");
  const auto run = cli("release-key --out " + folder);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The 0777 mask drops the file-type bits and keeps only the permissions; 0700 means only the
  // owner may read, write or enter the leaf folder.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(folder + "/update.key"));
  EXPECT_TRUE(fs::exists(folder + "/update.pub"));
  // A second run keeps the only copy of the secret key.
  const auto again = cli("release-key --out " + folder);
  // The second run must fail with exit 1 and name the key that is already there, leaving the first
  // key in place.
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.output.find(folder + "/update.key exists"), std::string::npos) << again.output;
}

}  // namespace
}  // namespace ostrel
