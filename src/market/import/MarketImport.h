#pragma once
// Imports CSV files into a data folder in the layout the client and the server use:
// daily and intraday bars (merged by date into the stored ones), ex-rights events, stock
// names and blocks. New stocks join the code list and every stock with daily bars gets
// its quote-table row from its last bar. The input is read as a stream and written only
// when all of it has been read (see StagedFolder).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "market/StockId.h"

namespace ostrel {

struct ImportOptions {
  std::string dataDir;
  std::optional<Market> bareMarket;  // the market of bare six-digit codes
  std::optional<int> volumeScale;    // over the layouts' units (see ImportLayout.h)
  std::optional<int> amountScale;
  bool strict = false;  // write nothing when any row is bad
  bool dryRun = false;  // read and check only
  // Bars read between two merges into the staged files; the intraday rows of each
  // stock's last day wait for the next merge, as the day may go on.
  std::size_t batchRows = std::size_t{4} << 20;  // about 200 MB
};

struct ImportCounts {
  std::size_t bars = 0;          // daily and five-minute bars stored from the input
  std::size_t stocks = 0;        // stocks with bars
  std::size_t newStocks = 0;     // stocks added to the code list
  std::size_t events = 0;        // ex-rights events
  std::size_t names = 0;         // names set from the input
  std::size_t blockMembers = 0;  // block memberships
  std::size_t blocks = 0;
  std::size_t skippedRows = 0;   // rows that could not be read
  std::size_t repeatedRows = 0;  // rows replaced by a later row of the same stock and time
  std::size_t idleRows = 0;      // days without trading left out
};

enum class ImportOutcome {
  Written,  // the folder holds the import (with the skipped rows left out)
  Checked,  // a dry run: nothing written
  Refused,  // strict and rows were bad: nothing written
  Failed,   // a file could not be read, was not recognised or was refused, or the
            // folder could not be written: nothing written
};

enum class ImportMessageKind { Note, Warning, BadRow, Failure };

// "FILE:LINE: reason" for rows, "FILE: ..." for files, plain text for the rest.
using ImportMessages = std::function<void(ImportMessageKind kind, const std::string& text)>;

struct ImportResult {
  ImportOutcome outcome = ImportOutcome::Failed;
  ImportCounts counts;
};

// Files are paths; "-" is standard input.
ImportResult importMarketFiles(const std::vector<std::string>& files, const ImportOptions& options,
                               const ImportMessages& messages);

// "imported 12345 bars of 3 stocks, skipped 2 rows" and the other counts that are not 0.
std::string importSummary(const ImportResult& result);

}  // namespace ostrel
