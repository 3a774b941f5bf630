// The running client's end of the instance channel, asked by the second start's own code
// from another thread while the UI thread runs its event loop.
#include "qt/InstanceServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <filesystem>
#include <future>

#include "platform/InstanceChannel.h"
#include "support/QtTestApp.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Serves this thread's events until `done` holds or `ms` have passed.
template <typename Done>
bool serveUntil(Done done, int ms = 5000) {
  // Polls `done` between event slices of at most 20 ms, so the timeout is checked often; returns
  // false as soon as more than `ms` have elapsed, true once `done` holds.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class InstanceServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    // The process id keeps runs of this suite from sharing a directory, and removing it first
    // clears anything a previous run with the same id left behind.
    dir_ = fs::temp_directory_path() / ("ostrel-channel-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The channel path is derived from a lock file path inside the scratch directory, so
    // TearDown's remove_all also removes the socket file.
    path_ = channelPathFor((dir_ / "ostrel.lock").string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the second start's request on its own thread while this thread serves.
  ShowAnswer ask() {
    // askToShow must run off this thread: the server answers from this thread's event loop, which
    // is served only by the serveUntil loop below. Its 2000 ms limit lies inside the 5000 ms
    // serving limit.
    auto answer = std::async(std::launch::async, [this] { return askToShow(path_, 2000ms); });
    // wait_for(0ms) only polls the future, so the event loop keeps running until the answer is
    // ready.
    EXPECT_TRUE(serveUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }, 5000));
    return answer.get();
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(InstanceServerTest, AnswersAShowRequestAfterShowingAndReplacesAStaleSocketFile) {
  {  // a socket file left by a run that ended
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strcpy needs path_ to fit in sun_path, which the short temp-directory path is expected to
    // do.
    std::strcpy(address.sun_path, path_.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket file and closing leaves it on disk with nothing listening, which
    // the server constructor must then replace.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  int shown = 0;
  InstanceServer server(path_, [&shown] { ++shown; });
  ASSERT_TRUE(server.listening());
  EXPECT_EQ(ask(), ShowAnswer::Shown);
  EXPECT_EQ(ask(), ShowAnswer::Shown);
  // Two answered requests give two calls, so the server keeps listening after each answer.
  EXPECT_EQ(shown, 2);
}

TEST_F(InstanceServerTest, AnythingButTheRequestIsNotAnswered) {
  int shown = 0;
  InstanceServer server(path_, [&shown] { ++shown; });
  ASSERT_TRUE(server.listening());
  // One wrong word and one 200-byte line with no newline at all.
  for (const std::string& request : {std::string("hide\n"), std::string(200, 'x')}) {
    auto reply = std::async(std::launch::async, [&] {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, path_.c_str());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      std::string got;
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[16];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) got.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(fd);
      return got;
    });
    ASSERT_TRUE(serveUntil([&] { return reply.wait_for(0ms) == std::future_status::ready; }, 5000));
    EXPECT_EQ(reply.get(), "") << request;
  }
  EXPECT_EQ(shown, 0);
}

TEST_F(InstanceServerTest, TheFrontWindowIsTheModalOneElseAVisibleWindow) {
  EXPECT_EQ(frontWindow(), nullptr);
  QWidget main;
  main.show();
  ASSERT_TRUE(serveUntil([&] { return main.windowHandle() && main.windowHandle()->isExposed(); }));
  EXPECT_EQ(frontWindow(), main.windowHandle());
  QWidget dialog(&main, Qt::Dialog);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  ASSERT_TRUE(serveUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
  EXPECT_EQ(frontWindow(), dialog.windowHandle());
  dialog.hide();
  main.showMinimized();
  // The condition is never true, so this just serves events for 50 ms to let the minimize take
  // effect.
  serveUntil([] { return false; }, 50);
  bringToFront();
  // bringToFront must clear the minimized state of the window that frontWindow picks.
  EXPECT_FALSE(main.windowHandle()->windowStates() & Qt::WindowMinimized);
}

}  // namespace
}  // namespace ostrel
