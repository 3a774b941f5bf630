#pragma once
// Writes generated market data into a data directory. Bars, the code list, the quote table,
// the ex-rights events and the finance records go through the client's own classes, fed
// as a download would be, so their bytes are exactly the client's; the blocks and the
// status-bar summary go through the codecs the client reads them with.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "market/DataTree.h"
#include "market/FinanceRecord.h"
#include "market/Records.h"
#include "net/IndexStatus.h"
#include "server/demo/CompanyData.h"

namespace ostrel::demo {

class MarketWriter {
 public:
  // begin and end go into the file headers as the range of the data.
  MarketWriter(DataTree tree, std::uint32_t begin, std::uint32_t end);

  // Creates the data directory and its subdirectories.
  bool prepare();
  bool writeBars(StockId id, const std::vector<KBar>& daily, const std::vector<KBar>& fiveMinute);
  bool writeTicks(const QuoteSnapshot& snapshot, const std::vector<TickRecord>& ticks);
  bool writeCompanyText(StockId id, const std::string& utf8Text);
  bool writeQuoteTable(const std::vector<QuoteTableRow>& rows);
  bool writeExRights(const std::map<StockId, std::vector<ExRightsRecord>>& events);
  bool writeFinance(const std::vector<FinanceRecord>& records);
  bool writeBlocks(const BlockSet& blocks);
  bool writeIndexStatus(const IndexStatus& status);
  // Makes everything written so far durable.
  bool syncAll();
  // Names are UTF-8; the file gets them in GBK.
  bool writeCodeList(const std::vector<std::pair<StockId, std::string>>& stocks);

  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what);

  DataTree tree_;
  std::uint32_t begin_;
  std::uint32_t end_;
  std::string error_;
};

}  // namespace ostrel::demo
