#pragma once
// One client session as a test drives it: the start-up synchronisation, its background
// pass, then the daily, five-minute, tick and F10 downloads of some stocks; closing the
// store saves what changed.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "market/MarketDataStore.h"
#include "net/QuoteService.h"
#include "net/StartupSync.h"

namespace ostrel::testing {

class QuietProgress : public SyncProgress {
 public:
  void step(int, const std::string&, const std::string&) override {}
};

// True when the sequence succeeded and every stock download ended in time. The service
// clock is the caller's.
inline bool syncRound(const DataTree& tree, std::uint16_t port, const std::vector<StockId>& stocks,
                      std::chrono::milliseconds downloadWait = std::chrono::seconds(15)) {
  QuoteService service("127.0.0.1", port);
  bool complete = false;
  {
    MarketDataStore store(&service, tree);
    QuietProgress progress;
    complete = runStartupSync([&]() -> SyncOperations& { return store; }, progress, {port});
    if (complete) runBackgroundPass(store, progress);
    for (StockId id : stocks) {
      if (!store.selectId(id)) {
        complete = false;
        continue;
      }
      StockCache& cache = *store.currentCache();
      DataSeries* series[] = {&cache.daily(), &cache.min5(), &cache.ticks(), &cache.f10()};
      for (DataSeries* s : series) s->request(false);
      const auto deadline = std::chrono::steady_clock::now() + downloadWait;
      while (cache.isBusy() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (cache.isBusy()) complete = false;
    }
    service.shutdown();
  }
  return complete;
}

}  // namespace ostrel::testing
