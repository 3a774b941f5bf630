#pragma once
// One compact quote row per stock for the quote and ranking views: reportprice.dat and
// the queued refresh from the quote server. Rows are kept in ascending id order.
#include <functional>
#include <map>
#include <optional>

#include "market/DataSeries.h"
#include "market/Records.h"

namespace ostrel {

struct AdvancersDecliners {
  int up = 0;
  int down = 0;
  int flat = 0;
};

class QuoteTable : public DataSeries {
 public:
  static constexpr std::int64_t kFutureMargin = 259200;

  QuoteTable();
  ~QuoteTable() override;

  // Reads the header and 36-byte rows (a repeated id keeps its first row, a short last row
  // is ignored); false when the file is absent or shorter than its header.
  bool load(const std::string& path, StockId stockId = 0) override;
  // Writes the rows when dirty; false otherwise or when the file cannot be written.
  bool save(const std::string& path) override;
  // Queues a refresh of the whole table unless one is pending.
  bool request(bool earlier = false) override;
  // Replaces all rows with the reply's.
  bool feed(StockId stockId, const ByteBuffer* payload) override;

  std::optional<QuoteTableRow> rowOf(StockId id) const;
  // Calls visit for every row in ascending id order, under the table's lock.
  void forEachRow(const std::function<void(const QuoteTableRow&)>& visit) const;
  // For a Shanghai index id, the Shanghai 60xxxx stocks above, below and at their previous
  // close; zeros for any other id.
  AdvancersDecliners advancersDecliners(StockId indexId) const;

 private:
  std::map<StockId, QuoteTableRow> rows_;
};

// A row as a quote snapshot: its prices, volume and amount, no bid and ask levels.
QuoteSnapshot quoteSnapshotOf(const QuoteTableRow& row);

}  // namespace ostrel
