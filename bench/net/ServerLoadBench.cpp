// Load on one ostrel-server over loopback: many clients at once each fetch what a cold
// start-up synchronisation fetches (probe, code list, formulas, finance, the composite
// index's bars and ticks, blocks, ex-rights), then the daily bars and ticks of random
// stocks; meanwhile logins arrive on the web side. Prints requests per second, latency
// percentiles, failures and the server's peak resident memory (VmHWM).
//
//   server_load_bench [--clients 200] [--stocks-per-client 50] [--logins 500]
//                     [--login-threads 8] [--market-stocks 5000]
//
// The market is generated once into the temporary directory and kept for later runs, so
// the server's peak memory is that of serving alone. Bounded: every request has the
// client's 10 s time-out and the counts are fixed.
#include <arpa/inet.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "market/CodeList.h"
#include "market/MarketTime.h"
#include "net/QuoteConnection.h"
#include "net/RequestCodes.h"
#include "server/demo/DemoMarket.h"
#include "support/LoopbackPorts.h"

extern char** environ;

namespace {

using namespace ostrel;
using testing::acceptsConnections;
using testing::freeLoopbackPort;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::int64_t kNow = marketMidnight(2026, 12, 11) + 16 * 3600;
constexpr std::uint32_t kFuture = 259200;
constexpr StockId kComposite = 0x1A0001;
constexpr const char* kDemoLogin = "/ostrel/login.a2.php?&id=42&u=ZGVtbw--&p=ZGVtbw--";
constexpr auto kServerStartLimit = std::chrono::seconds(60);

struct Settings {
  int clients = 200;
  int stocksPerClient = 50;
  int logins = 500;
  int loginThreads = 8;
  int marketStocks = 5000;
};

struct Samples {
  std::mutex mutex;
  std::vector<double> milliseconds;
  std::atomic<int> failed{0};
  void add(double ms, bool ok) {
    if (!ok) ++failed;
    std::lock_guard lock(mutex);
    milliseconds.push_back(ms);
  }
};

std::string statusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
  }
  return "?";
}

double percentile(std::vector<double>& values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

void report(const char* what, Samples& samples, double seconds) {
  const std::size_t count = samples.milliseconds.size();
  std::printf("%-14s %7zu requests, %5d failed, %8.0f req/s, p50 %7.2f ms, p99 %7.2f ms, max %8.2f ms\n", what, count,
              samples.failed.load(), static_cast<double>(count) / seconds, percentile(samples.milliseconds, 0.50),
              percentile(samples.milliseconds, 0.99), percentile(samples.milliseconds, 1.0));
}

// What one cold client asks: the sync's requests, then bars and ticks of its stocks.
void runClient(int index, std::uint16_t port, const std::vector<StockId>& stocks, int perClient, Samples& samples) {
  QuoteConnection connection("127.0.0.1", port);
  const auto now = static_cast<std::uint32_t>(kNow);
  auto ask = [&](std::uint16_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end) {
    const auto started = Clock::now();
    const bool ok = connection.run({code, id, begin, end}, nullptr);
    samples.add(std::chrono::duration<double, std::milli>(Clock::now() - started).count(), ok);
  };
  ask(REQ_SERVER_PROBE, 0, 0, 0);
  ask(REQ_CODE_LIST, 0, 0, now);
  ask(REQ_FORMULAS, 0, 0, now);
  ask(REQ_FINANCE, 0, 0, now);
  ask(REQ_DAY_BARS, kComposite, 0, now + kFuture);
  ask(REQ_TICKS, kComposite, 0, now + kFuture);
  ask(REQ_BLOCKS, 0, 0, now);
  ask(REQ_EX_RIGHTS, 0, 0, now);
  std::mt19937 random(static_cast<std::uint32_t>(index) + 1);
  std::uniform_int_distribution<std::size_t> pick(0, stocks.size() - 1);
  for (int i = 0; i < perClient; ++i) {
    const StockId id = stocks[pick(random)];
    ask(REQ_DAY_BARS, id, 0, now + kFuture);
    ask(REQ_TICKS, id, 0, now + kFuture);
  }
}

void runLogins(std::uint16_t port, int count, Samples& samples) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10, 0);
  for (int i = 0; i < count; ++i) {
    const auto started = Clock::now();
    const auto reply = client.Get(kDemoLogin);
    const bool ok = reply && reply->status == 200 && reply->body.rfind("T|", 0) == 0;
    samples.add(std::chrono::duration<double, std::milli>(Clock::now() - started).count(), ok);
  }
}

int parseArguments(int argc, char** argv, Settings& settings) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--clients") settings.clients = value;
    else if (name == "--stocks-per-client") settings.stocksPerClient = value;
    else if (name == "--logins") settings.logins = value;
    else if (name == "--login-threads") settings.loginThreads = value;
    else if (name == "--market-stocks") settings.marketStocks = value;
    else return 2;
  }
  return argc % 2 == 1 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Settings settings;
  if (parseArguments(argc, argv, settings) != 0) {
    std::fprintf(stderr, "usage: %s [--clients N] [--stocks-per-client N] [--logins N] [--login-threads N] [--market-stocks N]\n", argv[0]);
    return 2;
  }
  const fs::path dataDir = fs::temp_directory_path() / ("ostrel-load-bench-" + std::to_string(settings.marketStocks));
  std::string error;
  if (!generateDemoMarket(DataTree(dataDir.string()), DemoOptions{settings.marketStocks, 1, kNow}, &error)) {
    std::fprintf(stderr, "cannot generate the market: %s\n", error.c_str());
    return 1;
  }
  CodeList list(nullptr);
  if (!list.load((dataDir / "codelist.dat").string())) return 1;
  std::vector<StockId> stocks;
  for (int i = 0; i < list.count(); ++i) {
    if (!list.isIndex(list.idAt(i))) stocks.push_back(list.idAt(i));
  }

  const std::uint16_t quotePort = freeLoopbackPort(), webPort = freeLoopbackPort();
  const std::string data = dataDir.string(), quote = std::to_string(quotePort), web = std::to_string(webPort),
                    now = std::to_string(kNow), marketStocks = std::to_string(settings.marketStocks);
  const char* serverArgs[] = {OSTREL_SERVER_PATH, "--demo", "--stocks", marketStocks.c_str(), "--data-dir", data.c_str(),
                              "--quote-port", quote.c_str(), "--web-port", web.c_str(), "--now", now.c_str(),
                              "--formulas-dir", OSTREL_SOURCE_DIR "/data/formulas",
                              // Every client here comes from 127.0.0.1.
                              "--max-connections-per-address", "100000", "--web-max-connections-per-address",
                              "100000", "--web-login-threads", "8", nullptr};
  pid_t server = 0;
  if (posix_spawn(&server, OSTREL_SERVER_PATH, nullptr, nullptr, const_cast<char* const*>(serverArgs), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", OSTREL_SERVER_PATH);
    return 1;
  }
  const auto startLimit = Clock::now() + kServerStartLimit;
  while (!(acceptsConnections(quotePort) && acceptsConnections(webPort)) && Clock::now() < startLimit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::printf("server pid %d, %zu stocks, %d clients x (8 + 2 x %d) quote requests, %d web logins on %d threads\n",
              static_cast<int>(server), stocks.size(), settings.clients, settings.stocksPerClient, settings.logins,
              settings.loginThreads);
  std::printf("server RSS before load: %s\n", statusField(server, "VmRSS").c_str());

  Samples quoteSamples, loginSamples;
  std::vector<std::thread> clients, logins;
  std::barrier ready(settings.clients + settings.loginThreads + 1);
  for (int i = 0; i < settings.clients; ++i) {
    clients.emplace_back([&, i] {
      ready.arrive_and_wait();
      runClient(i, quotePort, stocks, settings.stocksPerClient, quoteSamples);
    });
  }
  for (int i = 0; i < settings.loginThreads; ++i) {
    const int count = settings.logins / settings.loginThreads + (i < settings.logins % settings.loginThreads ? 1 : 0);
    logins.emplace_back([&, count] {
      ready.arrive_and_wait();
      runLogins(webPort, count, loginSamples);
    });
  }
  ready.arrive_and_wait();
  const auto begun = Clock::now();
  for (auto& thread : clients) thread.join();
  const double quoteSeconds = std::chrono::duration<double>(Clock::now() - begun).count();
  report("quote", quoteSamples, quoteSeconds);
  std::printf("quote clients done in %.2f s; server peak RSS (VmHWM) so far %s\n", quoteSeconds,
              statusField(server, "VmHWM").c_str());
  std::fflush(stdout);
  for (auto& thread : logins) thread.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  report("web login", loginSamples, seconds);
  std::printf("all done in %.2f s; server peak RSS (VmHWM) %s\n", seconds, statusField(server, "VmHWM").c_str());
  ::kill(server, SIGTERM);
  int status = 0;
  ::waitpid(server, &status, 0);
  return quoteSamples.failed.load() + loginSamples.failed.load() == 0 ? 0 : 1;
}
