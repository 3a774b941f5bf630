// ostrel-cli sync: the start-up synchronisation without a window, then the data of the
// listed stocks.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "cli/Commands.h"
#include "formula/FormulaKeyFile.h"
#include "formula/StoredFormulaSet.h"
#include "market/ClientDataTree.h"
#include "market/MarketDataStore.h"
#include "net/QuoteService.h"
#include "platform/ProcessObjects.h"
#include "platform/SessionValues.h"

namespace ostrel::cli {
namespace {

struct SyncOptions {
  std::string dataDir;
  std::string host = defaults::kQuoteServerHost;
  int port = 0;
  std::int64_t now = 0;
  std::string stocks;
  std::string formulaKeyFile;
};

class TerminalProgress : public SyncProgress {
 public:
  void step(int percent, const std::string& longText, const std::string&) override {
    std::printf("[%3d%%] %s\n", percent, longText.c_str());
    std::fflush(stdout);
  }
  void note(const std::string& text) override { std::printf("       %s\n", text.c_str()); }
};

constexpr auto kDownloadWait = std::chrono::seconds(30);
// A series tells of a finished download only by clearing its pending flag (a failure
// notifies nobody), so the flag is looked at often: a download over loopback takes about
// a millisecond.
constexpr auto kBusyPoll = std::chrono::microseconds(500);

// Downloads a stock's daily and five-minute bars, ticks and F10 through its cache and
// saves them; false when any of them did not arrive.
bool syncStock(MarketDataStore& store, StockId id) {
  if (!store.selectId(id)) {
    std::printf("  %s: not in the code list\n", codeText(id).c_str());
    return false;
  }
  StockCache& cache = *store.currentCache();
  const int daysBefore = cache.daily().count();
  const int min5Before = cache.min5().count();
  DataSeries* series[] = {&cache.daily(), &cache.min5(), &cache.ticks(), &cache.f10()};
  for (DataSeries* s : series) s->setChanged(false);
  for (DataSeries* s : series) s->request(false);
  const auto deadline = std::chrono::steady_clock::now() + kDownloadWait;
  while (cache.isBusy() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kBusyPoll);
  // A series that took in a reply is marked changed; "nothing new" leaves it as it was.
  bool ok = !cache.isBusy();
  cache.daily().save({});
  cache.min5().save({});
  cache.f10().save(cache.f10().filePath());
  std::printf("  %s%s: %d daily bars (+%d), %d five-minute bars (+%d), %d ticks, F10 %zu sections%s\n",
              marketLettersText(id).c_str(), codeText(id).c_str(), cache.daily().count(),
              cache.daily().count() - daysBefore, cache.min5().count(), cache.min5().count() - min5Before,
              cache.ticks().count(), cache.f10().sectionNames().size(), ok ? "" : " (timed out)");
  return ok;
}

int runSync(const SyncOptions& options) {
  if (std::string error; !options.formulaKeyFile.empty() && !loadFormulaKeyFile(options.formulaKeyFile, error)) {
    std::fprintf(stderr, "sync: %s\n", error.c_str());
    return kFailed;
  }
  std::vector<StockId> stocks;
  std::stringstream list(options.stocks);
  for (std::string code; std::getline(list, code, ',');) {
    if (code.empty()) continue;
    auto id = parseStockCode(code);
    if (!id) {
      std::fprintf(stderr, "sync: \"%s\" is not a stock code (use 600000, SH600000 or SZ000001)\n", code.c_str());
      return kUsageError;
    }
    stocks.push_back(*id);
  }

  // The session's store works in the client's folder.
  setClientDataRoot(options.dataDir);
  if (const DataTree tree = clientDataTree(); !tree.ensureDirectories()) {
    const int cause = errno;
    std::fprintf(stderr, "sync: cannot create the data directories under %s: %s\n", tree.root().c_str(),
                 std::strerror(cause));
    return kFailed;
  }
  setQuoteServerHost(options.host);
  if (options.now > 0) setServiceNow(options.now);
  std::vector<std::uint16_t> ports = kQuotePorts;
  if (options.port > 0) ports = {static_cast<std::uint16_t>(options.port)};

  TerminalProgress progress;
  auto storeOf = []() -> SyncOperations& {
    MarketDataStore* store = MarketDataStore::instance();
    store->setFormulaSet(std::make_unique<StoredFormulaSet>(store->tree().formulaPath()));
    return *store;
  };
  int exitCode = 0;
  if (!runStartupSync(storeOf, progress, ports)) {
    std::string addresses;
    bool answers = false;
    for (std::uint16_t port : ports) {
      addresses += (addresses.empty() ? "" : ", ") + quoteServerHost() + ":" + std::to_string(port);
      answers = answers || QuoteService::probeServer(quoteServerHost(), port) >= 0;
    }
    std::fprintf(stderr, "sync: the stock code list could not be loaded or downloaded from %s: %s\n", addresses.c_str(),
                 answers ? "the server's reply was damaged or empty" : "no quote server answers there");
    exitCode = kFailed;
  } else {
    MarketDataStore& store = *MarketDataStore::instance();
    std::printf("%d stocks in the code list, %zu finance records, %zu stocks with ex-rights events\n",
                store.codeList().count(), store.finance().size(), store.exRights().stockCount());
    runBackgroundPass(store, progress);
    // Queued downloads tell "failed" and "nothing new" apart only by silence, so the stocks
    // are fetched only from a server that answers.
    if (!stocks.empty() && QuoteService::probeServer(quoteServerHost(), quoteServerPort()) < 0) {
      std::fprintf(stderr, "sync: the quote server at %s:%u does not answer; stock data not downloaded\n",
                   quoteServerHost().c_str(), static_cast<unsigned>(quoteServerPort()));
      exitCode = kFailed;
      stocks.clear();
    }
    for (StockId id : stocks) {
      if (!syncStock(store, id)) exitCode = kFailed;
    }
  }
  // Closing the store writes every dirty file; the service goes first, as when a window closes.
  QuoteService::destroy();
  MarketDataStore::destroy();
  destroyProcessObjects();
  return exitCode;
}

}  // namespace

namespace {
void addSyncCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<SyncOptions>();
  CLI::App* sync = app.add_subcommand("sync", "bring a data directory up to date from a quote server");
  sync->add_option("--data-dir", options->dataDir, "data directory (default: the client's own)");
  sync->add_option("--host", options->host, "quote server IPv4 address");
  sync->add_option("--port", options->port, "quote server port (default: probe 443, 22, 50002)")
      ->check(CLI::Range(1, 65535));
  sync->add_option("--now", options->now, "service clock in Unix seconds, for repeatable runs");
  sync->add_option("--stocks", options->stocks, "stocks to download, e.g. 600000,SZ000001");
  sync->add_option(kFormulaKeyFileOption, options->formulaKeyFile, kFormulaKeyFileHelp);
  sync->callback([options, &exitCode] { exitCode = runSync(*options); });
}

}  // namespace

[[maybe_unused]] const bool registered = registerCommand(&addSyncCommand);

}  // namespace ostrel::cli
