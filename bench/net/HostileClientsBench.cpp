// Hostile clients against one ostrel-server (a child process) over loopback, and how the
// ordinary clients fare meanwhile:
//  - slow heads: --slow connections from 127.0.0.2 to 127.0.0.11, each sending one byte of
//    a request head every 3 s and reopened as soon as the server drops it, while one client
//    from 127.0.0.1 fetches the server list --requests times, one every --interval-ms, so
//    that the attack runs through several of its rounds: latency percentiles and failures;
//  - quote flood: --flood connections from 127.0.0.2 that send nothing, reopened as soon as
//    the server drops them, while `ostrel-cli sync` runs --syncs times from 127.0.0.1: how
//    many syncs succeed.
//
//   hostile_clients_bench [--server PATH] [--cli PATH] [--slow 300] [--requests 200]
//                         [--interval-ms 50] [--flood 600] [--syncs 5]
//
// --server and --cli name other builds (an older server, to compare). Bounded: a web request
// has 10 s, a sync 120 s, and the counts are fixed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "market/MarketTime.h"
#include "support/LoopbackPorts.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ostrel::testing::freeLoopbackPort;

const std::int64_t kNow = ostrel::marketMidnight(2026, 12, 11) + 16 * 3600;
constexpr auto kServerStartLimit = 60s;
constexpr auto kRequestLimit = 10s;
constexpr auto kSyncLimit = 120s;
constexpr auto kTrickleInterval = 3s;
constexpr int kSlowSourceAddresses = 10;  // 127.0.0.2 ...
constexpr const char* kSlowHead = "GET /ostrel/live/hq_server.php HTTP/1.1\r\nHost: bench\r\nX-Slow: ";
constexpr const char* kListRequest = "GET /ostrel/live/hq_server.php HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";

struct Settings {
  std::string server = OSTREL_SERVER_PATH;
  std::string cli = OSTREL_CLI_PATH;
  int slow = 300;
  int requests = 200;
  int intervalMs = 50;
  int flood = 600;
  int syncs = 5;
};

// A connection to 127.0.0.1:port from the source address, -1 when it fails.
int connectFrom(std::uint16_t port, const std::string& source, std::chrono::seconds receiveLimit = 10s) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval tv{static_cast<time_t>(receiveLimit.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in local{}, peer{};
  local.sin_family = peer.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool accepts(std::uint16_t port) {
  const int fd = connectFrom(port, "127.0.0.1");
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Connections an attacker holds open: each gets `onOpen` sent once and one byte of `drip`
// every interval (none when drip is empty), and is opened again as soon as the server
// closes it. Runs on a thread of its own until stopped.
class HeldConnections {
 public:
  HeldConnections(std::uint16_t port, std::vector<std::string> sources, int count, std::string onOpen,
                  std::string drip)
      : port_(port), sources_(std::move(sources)), onOpen_(std::move(onOpen)), drip_(std::move(drip)) {
    fds_.assign(static_cast<std::size_t>(count), -1);
    thread_ = std::thread([this] { run(); });
  }
  ~HeldConnections() {
    stopping_ = true;
    thread_.join();
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  long reopened() const { return reopened_.load(); }
  int open() const { return open_.load(); }

 private:
  void openAt(std::size_t i) {
    fds_[i] = connectFrom(port_, sources_[i % sources_.size()], 1s);
    if (fds_[i] >= 0 && !onOpen_.empty()) ::send(fds_[i], onOpen_.data(), onOpen_.size(), MSG_NOSIGNAL);
  }

  void run() {
    for (std::size_t i = 0; i < fds_.size(); ++i) openAt(i);
    auto nextDrip = Clock::now() + kTrickleInterval;
    std::size_t dripAt = 0;
    while (!stopping_) {
      std::vector<pollfd> polled;
      for (int fd : fds_) polled.push_back({fd, POLLIN, 0});
      ::poll(polled.data(), polled.size(), 100);
      int open = 0;
      for (std::size_t i = 0; i < fds_.size(); ++i) {
        char scratch[4096];
        const bool dropped = fds_[i] < 0 || (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (dropped && (fds_[i] < 0 || ::recv(fds_[i], scratch, sizeof scratch, MSG_DONTWAIT) <= 0)) {
          if (fds_[i] >= 0) ::close(fds_[i]);
          openAt(i);
          ++reopened_;
        }
        if (fds_[i] >= 0) ++open;
      }
      open_ = open;
      if (!drip_.empty() && Clock::now() >= nextDrip) {
        for (int fd : fds_) {
          if (fd >= 0) ::send(fd, &drip_[dripAt % drip_.size()], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ++dripAt;
        nextDrip += kTrickleInterval;
      }
    }
  }

  const std::uint16_t port_;
  const std::vector<std::string> sources_;
  const std::string onOpen_, drip_;
  std::vector<int> fds_;
  std::atomic<bool> stopping_{false};
  std::atomic<long> reopened_{0};
  std::atomic<int> open_{0};
  std::thread thread_;
};

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

// One server-list request on a connection of its own; its time in ms, or a negative number
// when it failed.
double timedListRequest(std::uint16_t port) {
  const auto started = Clock::now();
  const int fd = connectFrom(port, "127.0.0.1");
  if (fd < 0) return -1;
  std::string reply;
  if (::send(fd, kListRequest, std::strlen(kListRequest), MSG_NOSIGNAL) > 0) {
    char chunk[4096];
    for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) reply.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  return reply.rfind("HTTP/1.1 200", 0) == 0 ? ms : -1;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::string& output) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Waits for the child up to the limit (then kills it); its exit code, or -1.
int finish(pid_t pid, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(20ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Settings parseArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--server") settings.server = value;
    else if (name == "--cli") settings.cli = value;
    else if (name == "--slow") settings.slow = std::atoi(value.c_str());
    else if (name == "--requests") settings.requests = std::atoi(value.c_str());
    else if (name == "--interval-ms") settings.intervalMs = std::atoi(value.c_str());
    else if (name == "--flood") settings.flood = std::atoi(value.c_str());
    else if (name == "--syncs") settings.syncs = std::atoi(value.c_str());
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parseArguments(argc, argv);
  // Each held connection is a descriptor here.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);

  const fs::path root = fs::temp_directory_path() / ("ostrel-hostile-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const std::uint16_t quotePort = freeLoopbackPort(), webPort = freeLoopbackPort();
  const std::string log = (root / "server.log").string();
  const pid_t server = spawn({settings.server, "--demo", "--stocks", "60", "--data-dir", (root / "server").string(),
                              "--quote-port", std::to_string(quotePort), "--web-port", std::to_string(webPort),
                              "--now", std::to_string(kNow), "--formulas-dir", OSTREL_SOURCE_DIR "/data/formulas"},
                             log);
  const auto startLimit = Clock::now() + kServerStartLimit;
  while (!(accepts(quotePort) && accepts(webPort)) && Clock::now() < startLimit) std::this_thread::sleep_for(50ms);
  std::printf("server %s (pid %d), log %s\n", settings.server.c_str(), static_cast<int>(server), log.c_str());

  {
    std::vector<std::string> sources;
    for (int i = 0; i < kSlowSourceAddresses; ++i) sources.push_back("127.0.0." + std::to_string(2 + i));
    HeldConnections slow(webPort, sources, settings.slow, kSlowHead, "abcdefghijklmnopqrstuvwxyz");
    std::this_thread::sleep_for(1s);
    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < settings.requests; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(settings.intervalMs));
      const double t = timedListRequest(webPort);
      if (t < 0) {
        ++failed;
        ms.push_back(std::chrono::duration<double, std::milli>(kRequestLimit).count());
      } else {
        ms.push_back(t);
      }
    }
    std::printf("slow heads: %d connections held (%d open at the end, %ld reopened); %d server-list requests: "
                "p50 %.1f ms, p99 %.1f ms, max %.1f ms, %d failed\n",
                settings.slow, slow.open(), slow.reopened(), settings.requests, percentile(ms, 0.5),
                percentile(ms, 0.99), percentile(ms, 1.0), failed);
    std::fflush(stdout);
  }

  {
    HeldConnections flood(quotePort, {"127.0.0.2"}, settings.flood, "", "");
    std::this_thread::sleep_for(1s);
    int succeeded = 0;
    std::vector<double> seconds;
    for (int i = 0; i < settings.syncs; ++i) {
      const auto started = Clock::now();
      const pid_t sync = spawn({settings.cli, "sync", "--data-dir", (root / ("client" + std::to_string(i))).string(),
                                "--host", "127.0.0.1", "--port", std::to_string(quotePort), "--now",
                                std::to_string(kNow)},
                               (root / "sync.log").string());
      const int code = sync > 0 ? finish(sync, kSyncLimit) : -1;
      seconds.push_back(std::chrono::duration<double>(Clock::now() - started).count());
      if (code == 0) ++succeeded;
    }
    std::printf("quote flood: %d idle connections from one address (%d open at the end, %ld reopened); "
                "syncs from another: %d of %d succeeded, p50 %.1f s, max %.1f s\n",
                settings.flood, flood.open(), flood.reopened(), succeeded, settings.syncs, percentile(seconds, 0.5),
                percentile(seconds, 1.0));
  }

  ::kill(server, SIGTERM);
  finish(server, 30s);
  fs::remove_all(root);
  return 0;
}
