#pragma once
// The market as the reference server serves it at one moment: every A share of its code
// list with its name, its row of the current quote table (brought up to the clock while
// a session runs) and its daily bars before the session's day. The web side's rankings,
// pools and diagnoses are all computed from one such snapshot; MarketSnapshots hands out
// the current one and makes a new one only when the data directory or the clock moved.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "market/DataTree.h"
#include "market/Records.h"
#include "market/StockId.h"
#include "server/handlers/LiveQuoteRows.h"
#include "server/handlers/ServerClock.h"

namespace ostrel {

struct MarketStock {
  StockId id = 0;
  std::string name;  // GBK
  std::optional<QuoteTableRow> quote;
  // Oldest first, none of the session's day while it runs; shared between the snapshots
  // of one version of the bars, so a new quote table copies no bars.
  std::shared_ptr<const std::vector<KBar>> daily = std::make_shared<const std::vector<KBar>>();

  const std::vector<KBar>& bars() const { return *daily; }
};

struct MarketSnapshot {
  std::vector<MarketStock> stocks;  // code-list order
  // Changes whenever the stored bars may have changed (pools are kept per value).
  std::string barsVersion;
  std::unordered_map<StockId, std::size_t> indexOf;

  const MarketStock* find(StockId id) const;
};

// Shanghai codes from 6, Shenzhen codes from 0 or 3 (indexes left out).
bool isAShare(StockId id);

class MarketSnapshots {
 public:
  MarketSnapshots(DataTree tree, ServerClock clock);
  // Nullptr when the code list cannot be read.
  std::shared_ptr<const MarketSnapshot> current();
  const DataTree& tree() const { return tree_; }

 private:
  std::string filesKey() const;

  DataTree tree_;
  ServerClock clock_;
  std::mutex mutex_;
  std::string key_;
  std::string barsKey_;
  std::shared_ptr<const MarketSnapshot> snapshot_;
  LiveQuoteRows live_;
};

}  // namespace ostrel
