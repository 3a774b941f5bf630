// The whole program driven as a user drives it, on the X display the test runs on
// (xvfb-run): ostrel-server with its demo market on both sides and its web side on HTTPS
// with a certificate of its own, the demo user's credentials and that certificate saved
// with ostrel-cli login --save --ca-file and the service's addresses written to the
// Service section of run.ini, then ostrel itself, given no address: Enter in the login
// window, the main frame, 600000 + Enter for its K-line page, F5 for the intraday page,
// F10 for the company page, then 系统 → 退出系统. The pages leave their data of 600000 in
// the client's data directory, the program ends normally, and pictures of each step go to
// OSTREL_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "support/ChildProcess.h"
#include "support/RunCommand.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::acceptsConnections;
using testing::freeLoopbackPort;
using testing::runCommand;

constexpr const char* kFrameTitle = "经典版";
constexpr int kFrameMinWidth = 800;  // the login window is far narrower
constexpr std::uint32_t kStock600000 = 0x600000;

template <typename Done>
bool within(std::chrono::seconds limit, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(200ms);
  }
  return true;
}

std::string xdotool(const std::string& arguments) { return runCommand("xdotool " + arguments + " 2>/dev/null").output; }

class ClientProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || runCommand("command -v xdotool").exitCode != 0) {
      GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
    }
    dir_ = fs::temp_directory_path() / ("ostrel-program-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  }
  void TearDown() override {
    client_.reset();
    server_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The visible windows of the client; the widest first.
  std::vector<std::pair<std::string, int>> windows() const {
    std::vector<std::pair<std::string, int>> found;
    std::istringstream ids(xdotool("search --onlyvisible --pid " + std::to_string(client_->pid()) + " --name " + kFrameTitle));
    for (std::string id; ids >> id;) {
      const std::string geometry = xdotool("getwindowgeometry " + id);
      const auto at = geometry.find("Geometry: ");
      const int width = at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + 10);
      found.emplace_back(id, width);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return found;
  }
  // Every visible window of the client, menus included.
  std::size_t visibleWindowCount() const {
    std::istringstream ids(xdotool("search --onlyvisible --pid " + std::to_string(client_->pid())));
    std::size_t count = 0;
    for (std::string id; ids >> id;) ++count;
    return count;
  }
  void press(const std::string& window, const std::string& keys) {
    xdotool("windowfocus --sync " + window);
    xdotool("key --clearmodifiers --delay 80 " + keys);
  }
  void screenshot(const std::string& name) const {
    const char* shots = std::getenv("OSTREL_SCREENSHOT_DIR");
    if (!shots) return;
    runCommand("xwd -root -silent | convert xwd:- '" + std::string(shots) + "/" + name + ".png' 2>/dev/null");
  }

  fs::path dir_;
  std::unique_ptr<ChildProcess> server_, client_;
};

TEST_F(ClientProgramTest, LogInOpenAStockSwitchItsPagesAndQuit) {
  const std::uint16_t quotePort = freeLoopbackPort(), webPort = freeLoopbackPort();
  // Over HTTPS with the server's own certificate, which the login below tells the client
  // to trust.
  const std::string web = "https://127.0.0.1:" + std::to_string(webPort) + "/";
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{OSTREL_SERVER_PATH, "--data-dir", (dir_ / "server").string(), "--demo", "--stocks", "60",
                               "--quote-port", std::to_string(quotePort), "--web-port", std::to_string(webPort),
                               "--tls-self-signed"},
      std::vector<std::string>{}, (dir_ / "server.log").string());
  ASSERT_TRUE(within(120s, [&] { return acceptsConnections(quotePort) && acceptsConnections(webPort); })) << server_->output();

  const std::string ini = (dir_ / "run.ini").string();
  { std::ofstream(dir_ / "demo.password") << "demo\n"; }
  const auto saved = runCommand(std::string(OSTREL_CLI_PATH) + " login --web " + web + " --user demo --password-file " +
                                (dir_ / "demo.password").string() + " --config " + ini + " --ca-file " +
                                (dir_ / "server" / "tls" / "web.crt").string() + " --save 2>&1");
  ASSERT_EQ(saved.exitCode, 0) << saved.output;
  // What the service dialog writes; the server's own list names 127.0.0.1.
  std::ofstream(ini, std::ios::app) << "\n[Service]\nWebAddress=" << web << "\nQuotePort=" << quotePort << "\n";

  const fs::path data = dir_ / "client";
  client_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{OSTREL_CLIENT_PATH, "--data-dir", data.string(), "--config", ini},
      std::vector<std::string>{"QT_QPA_PLATFORM=xcb", "OSTREL_TRACE=1", "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string()},
      (dir_ / "client.log").string());

  // The login window with the saved name and password: Enter is "登录".
  ASSERT_TRUE(within(60s, [&] { return !windows().empty(); })) << client_->output();
  screenshot("1-login");
  press(windows().front().first, "Return");
  // The start-up synchronisation, then the main frame.
  ASSERT_TRUE(within(180s, [&] {
    const auto shown = windows();
    return !shown.empty() && shown.front().second >= kFrameMinWidth;
  })) << client_->output();
  const std::string frame = windows().front().first;
  std::this_thread::sleep_for(2s);
  screenshot("2-frame");

  press(frame, "6 0 0 0 0 0 Return");
  std::this_thread::sleep_for(4s);
  screenshot("3-kline-600000");
  press(frame, "F5");
  std::this_thread::sleep_for(4s);
  screenshot("4-intraday-600000");
  press(frame, "F10");
  std::this_thread::sleep_for(4s);
  screenshot("5-company-600000");

  // 系统(&S) → 退出系统, the last entry of the menu.
  const std::size_t before = visibleWindowCount();
  press(frame, "alt+s");
  // The menu is a window of its own: the keys go to it once it shows.
  within(10s, [&] { return visibleWindowCount() > before; });
  xdotool("key --clearmodifiers Up Return");
  const auto status = client_->wait(60s);
  ASSERT_TRUE(status) << "still running after 退出系统\n" << client_->output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << client_->output();
  EXPECT_EQ(client_->output().find("Sanitizer"), std::string::npos) << client_->output();

  // What the three pages asked for 600000, saved when the store closed with the frame.
  for (const fs::path& file : {data / "day" / "sh600000.day", data / "fenbi" / (std::to_string(kStock600000) + ".fbl"),
                               data / "f10" / (std::to_string(kStock600000) + ".f10")}) {
    EXPECT_TRUE(fs::exists(file) && fs::file_size(file) > 0) << file << "\n" << client_->output();
  }
}

}  // namespace
}  // namespace ostrel
