#pragma once
// What an import changes in the market-wide files (the code list, the quote table, the
// ex-rights events and the blocks), applied to staged copies of them through the
// managers that read and write them. Each file's end time moves one second past its old
// end, so that a server's clients take the change as new.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "market/Records.h"
#include "market/import/StagedFolder.h"

namespace ostrel {

// A stock's last stored daily bar and the close of the bar before it (none: its open).
struct QuoteSeed {
  KBar last{};
  float previousClose = 0;
};

struct ImportedBlock {
  std::string name;   // GBK
  std::string group;  // GBK; empty for the default heading
  std::vector<StockId> members;
};

struct MarketWideChanges {
  std::map<StockId, std::string> names;  // GBK
  std::set<StockId> stocksWithBars;
  std::map<StockId, QuoteSeed> quotes;
  std::map<StockId, std::map<std::int32_t, ExRightsRecord>> events;  // by date
  std::vector<ImportedBlock> blocks;                                 // in input order
};

// The heading imported blocks go under when their rows name no group.
std::string defaultBlockGroup();

// A GBK text cut to at most maxBytes without splitting a character.
std::string fitGbk(const std::string& gbk, std::size_t maxBytes);

// The stocks of changes that the code list at path does not hold.
std::set<StockId> stocksMissingFrom(const std::string& codeListPath, const MarketWideChanges& changes);

// Writes the changed files into the staging folder; `warn` hears of every new stock
// without a name. False with the reason when a file could not be written.
bool stageMarketWideFiles(StagedFolder& folder, const MarketWideChanges& changes,
                          const std::function<void(const std::string&)>& warn, std::string& error);

}  // namespace ostrel
