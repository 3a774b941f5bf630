// ostrel-cli fetch and ostrel-cli login against loopback HTTP servers of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/RawHttpServer.h"
#include "platform/Base64.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using testing::RawHttpServer;
using testing::answer;
using testing::requestPath;

// Content-Length counts every byte of the body, embedded zero bytes included.
std::string httpOk(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Reads the file whole in binary mode; a file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class WebCommandsTest : public ::testing::Test {
 protected:
  // Each process gets its own directory, which holds the test files and the CLI's config folder.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("web-commands-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  // Removing the directory also removes the secret.key the login test creates under config/.
  void TearDown() override { fs::remove_all(dir_); }

  // Runs ostrel-cli with its private config folder inside the test directory.
  testing::CommandRun cli(const std::string& arguments, bool withErrors = true) {
    // Pointing XDG_CONFIG_HOME inside `dir_` makes the CLI put its config folder there, where the
    // login test looks for ostrel/secret.key. With `withErrors` false, stderr is dropped and
    // `output` is stdout alone.
    return testing::runCommand("XDG_CONFIG_HOME=" + (dir_ / "config").string() + " " + OSTREL_CLI_PATH + " " +
                               arguments + (withErrors ? " 2>&1" : " 2>/dev/null"));
  }
  // Overwrites the file and returns its full path, ready to pass as a CLI argument.
  std::string writeFile(const char* name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(WebCommandsTest, FetchWritesTheBodyOrTellsWhyNot) {
  // The length 12 is given explicitly because the literal holds a zero byte.
  const std::string body("binary\0body\n", 12);
  // Only /file gets the body; any other path gets a 404 with no body.
  RawHttpServer server([&](RawHttpServer&, int fd, const std::string& request) {
    if (requestPath(request) == "/file") RawHttpServer::send(fd, httpOk(body));
    else RawHttpServer::send(fd, "HTTP/1.1 404 Not Found\r\n\r\n");
  });
  const auto toStdout = cli("fetch " + server.base() + "/file", false);
  EXPECT_EQ(toStdout.exitCode, 0);
  EXPECT_EQ(toStdout.output, std::string("binary"));  // the pipe reader stops at the zero byte
  const std::string out = (dir_ / "out.bin").string();
  // With `--out`, all 12 bytes must reach the file, including the zero byte the pipe read lost.
  EXPECT_EQ(cli("fetch " + server.base() + "/file --out " + out).exitCode, 0);
  EXPECT_EQ(readFile(out), body);

  const auto missing = cli("fetch " + server.base() + "/missing");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("HTTP 404"), std::string::npos) << missing.output;
  // An unusable `--proxy` value is expected to exit with 2, unlike the 1 of a failed request.
  EXPECT_EQ(cli("fetch " + server.base() + "/file --proxy nonsense").exitCode, 2);
}

TEST_F(WebCommandsTest, LoginPrintsTheReplyAndSavesNoPasswordInTheClear) {
  RawHttpServer server([](RawHttpServer&, int fd, const std::string& request) {
    // The credentials come in the posted form, without line feeds.
    const std::string form = testing::requestBody(fd, request);
    // The server accepts only a form with no line feed that carries the expected `p` field; any
    // other form gets the E reply.
    const bool right = form.find('\n') == std::string::npos && form.find("&p=c2VjcmV0IHB3") != std::string::npos;
    RawHttpServer::send(fd, httpOk(right ? "T|1700000000|20130101|欢迎" : "E|1700000000|20120522|用户名或密码错误"));
  });
  // The comment line must survive the `--save` rewrite of the file.
  const std::string runIni = writeFile("run.ini", "; the user's own notes\n[Global]\nInstallFlag=20120522\n");
  // The trailing newline must not reach the form, since the server refuses any form containing a
  // line feed.
  const std::string good = writeFile("good.pw", "secret pw\n");
  const auto ok = cli("login --web " + server.base() + " --user demo --password-file " + good + " --config " +
                      runIni + " --save");
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  // The pipe-separated reply is printed one field per line.
  EXPECT_EQ(ok.output, "T\n1700000000\n20130101\n欢迎\n");
  const std::string saved = readFile(runIni);
  EXPECT_NE(saved.find("; the user's own notes"), std::string::npos);
  EXPECT_NE(saved.find("SavePassWd=true"), std::string::npos);
  EXPECT_NE(saved.find("Name="), std::string::npos);
  EXPECT_EQ(saved.find("secret pw"), std::string::npos);
  EXPECT_EQ(saved.find(base64Encode("secret pw")), std::string::npos);
  EXPECT_EQ(saved.find(base64Encode("demo")), std::string::npos);
  // The key file must be readable and writable by its owner only, mode 0600.
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "config" / "ostrel" / "secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string wrong = writeFile("wrong.pw", "guess");
  // The base address ends in "/"; the expected message shows the login URL with a single slash
  // before "ostrel".
  const auto refused = cli("login --web " + server.base() + "/ --user demo --password-file " + wrong +
                           " --config " + runIni);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "用户名或密码错误\nlogin: " + server.base() + "/ostrel/login.a2.php refused the login\n");
  // An empty password is refused before any request is sent, which is why the server has seen
  // exactly two requests at this point.
  const std::string empty = writeFile("empty.pw", "");
  const auto blank = cli("login --web " + server.base() + " --user demo --password-file " + empty + " --config " +
                         runIni);
  EXPECT_EQ(blank.exitCode, 1);
  EXPECT_EQ(blank.output, "用户名或密码不能为空\n");
  EXPECT_EQ(server.requests().size(), 2u);

  // --data-dir: the run.ini of that data folder's client, which keeps it beside the folder.
  fs::remove(runIni);
  const auto byDataDir = cli("login --web " + server.base() + " --user demo --password-file " + good +
                             " --data-dir " + (dir_ / "client").string() + " --save");
  EXPECT_EQ(byDataDir.exitCode, 0) << byDataDir.output;
  EXPECT_NE(readFile(runIni).find("SavePassWd=true"), std::string::npos);

  // Without --web, the web address the client's service settings keep in run.ini.
  writeFile("run.ini", readFile(runIni) + "[Service]\nWebAddress=" + server.base() + "\n");
  const auto byRunIni = cli("login --user demo --password-file " + good + " --config " + runIni);
  EXPECT_EQ(byRunIni.exitCode, 0) << byRunIni.output;
  // The byDataDir and byRunIni logins bring the server's request count to 4.
  EXPECT_EQ(server.requests().size(), 4u);
}

}  // namespace
}  // namespace ostrel
