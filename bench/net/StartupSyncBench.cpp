// The cold start-up synchronisation of a 5000-stock market over loopback: an empty data
// directory brought up to date from the reference server (port probe, code list,
// formulas, finance, default stock, quote table, blocks, ex-rights), as after the first
// login on a new machine. The market is generated once and kept in the temporary
// directory for later runs; the server runs in this process on an ephemeral port.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "formula/StoredFormulaSet.h"
#include "market/ClientDataTree.h"
#include "market/MarketDataStore.h"
#include "market/MarketTime.h"
#include "net/QuoteService.h"
#include "net/StartupSync.h"
#include "platform/ProcessObjects.h"
#include "platform/SessionValues.h"
#include "server/quote/QuoteServer.h"
#include "server/demo/DemoMarket.h"
#include "server/formulas/FormulaHandler.h"
#include "server/handlers/DataHandlers.h"

namespace {

using namespace ostrel;
namespace fs = std::filesystem;

constexpr int kStocks = 5000;
constexpr std::uint64_t kSeed = 1;
// After the close of the market's last day, so every file is served whole.
const std::int64_t kNow = marketMidnight(2026, 12, 11) + 16 * 3600;

fs::path benchRoot() { return fs::temp_directory_path() / ("ostrel-startup-bench-" + std::to_string(kStocks)); }

// Adds up the time from each step's start to the next one's, per step.
class StepClock : public SyncProgress {
 public:
  void step(int percent, const std::string&, const std::string&) override { mark(percent); }
  void mark(int percent) {
    const auto now = std::chrono::steady_clock::now();
    if (current_ >= 0) totals_[current_] += std::chrono::duration<double, std::milli>(now - since_).count();
    current_ = percent;
    since_ = now;
  }
  void finish() { mark(-1); }
  // Mean milliseconds per run of each step, as counters named after its percentage.
  void report(benchmark::State& state) const {
    for (const auto& [percent, total] : totals_)
      state.counters["ms@" + std::to_string(percent)] = total / static_cast<double>(state.iterations());
  }

 private:
  int current_ = -1;
  std::chrono::steady_clock::time_point since_;
  std::map<int, double> totals_;
};

// The reference server over the generated market, started once for every benchmark.
class MarketServer {
 public:
  static MarketServer* get() {
    static MarketServer* server = [] {
      auto* s = new MarketServer;
      if (!s->start()) {
        delete s;
        return static_cast<MarketServer*>(nullptr);
      }
      return s;
    }();
    return server;
  }
  std::uint16_t port() const { return server_.port(); }

 private:
  bool start() {
    const std::string dir = (benchRoot() / "server").string();
    fs::create_directories(dir);
    std::string error;
    std::fprintf(stderr, "market of %d stocks in %s (generated on the first run)\n", kStocks, dir.c_str());
    if (!generateDemoMarket(DataTree(dir), DemoOptions{kStocks, kSeed, kNow}, &error)) {
      std::fprintf(stderr, "cannot generate the market: %s\n", error.c_str());
      return false;
    }
    installDataHandlers(server_, DataTree(dir), fixedClock(kNow));
    if (!installFormulaService(server_, OSTREL_SOURCE_DIR "/data/formulas", "")) return false;
    return server_.start(0);
  }
  QuoteServer server_;
};

// One client session over an empty data directory; closing it writes nothing more than
// the session itself did and removes the directory.
class ColdClient {
 public:
  explicit ColdClient(std::uint16_t port) : port_(port) {
    dir_ = (benchRoot() / "client").string();
    fs::remove_all(dir_);
    setClientDataRoot(dir_);
    clientDataTree().ensureDirectories();
    setQuoteServerHost("127.0.0.1");
    setServiceNow(kNow);
  }
  ~ColdClient() {
    QuoteService::destroy();
    MarketDataStore::destroy();
    destroyProcessObjects();
    fs::remove_all(dir_);
  }
  bool sync(StepClock& progress) {
    auto storeOf = []() -> SyncOperations& {
      MarketDataStore* store = MarketDataStore::instance();
      store->setFormulaSet(std::make_unique<StoredFormulaSet>(store->tree().formulaPath()));
      return *store;
    };
    return runStartupSync(storeOf, progress, {port_});
  }

 private:
  std::string dir_;
  std::uint16_t port_;
};

// Cold clients one after another against the market server: the start-up sequence and,
// when asked, the background pass of downloads after it.
void runColdStartups(benchmark::State& state, bool backgroundPass) {
  MarketServer* server = MarketServer::get();
  if (!server) {
    state.SkipWithError("the market server did not start");
    return;
  }
  StepClock progress;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = std::make_unique<ColdClient>(server->port());
    state.ResumeTiming();
    const bool ok = client->sync(progress);
    if (ok && backgroundPass) runBackgroundPass(*MarketDataStore::instance(), progress);
    progress.finish();
    if (!ok) {
      state.SkipWithError("the start-up sequence failed");
      break;
    }
    state.PauseTiming();
    client.reset();
    state.ResumeTiming();
  }
  progress.report(state);
}

// The sequence the login dialog waits for: from the port probe to the ex-rights step.
void BM_ColdStartupSequence(benchmark::State& state) { runColdStartups(state, false); }

// The sequence followed by the background pass of downloads.
void BM_ColdStartupWithBackgroundPass(benchmark::State& state) { runColdStartups(state, true); }

BENCHMARK(BM_ColdStartupSequence)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ColdStartupWithBackgroundPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
