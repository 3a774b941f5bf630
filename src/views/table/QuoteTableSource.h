#pragma once
// Where the quote table's rows come from: the quote-table snapshot, the stock names, the
// user's own list and the sector blocks. MarketQuoteSource reads them from the market
// data managers; tests hand in their own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "market/BlockManager.h"
#include "market/CodeList.h"
#include "market/QuoteTable.h"
#include "market/UserStockList.h"

namespace ostrel {

class QuoteTableSource {
 public:
  virtual ~QuoteTableSource() = default;
  // Every snapshot row in ascending id order.
  virtual void forEachQuote(const std::function<void(const QuoteTableRow&)>& visit) const = 0;
  virtual std::optional<QuoteTableRow> quoteOf(StockId id) const = 0;
  virtual std::string nameOf(StockId id) const = 0;  // GBK, empty when unknown
  virtual std::vector<StockId> userStocks() const = 0;
  virtual std::vector<StockId> blockMembers(std::int32_t block) const = 0;
};

class MarketQuoteSource : public QuoteTableSource {
 public:
  // users may be null: no user list.
  MarketQuoteSource(const QuoteTable& quotes, const CodeList& codes, const BlockManager& blocks,
                    const UserStockList* users)
      : quotes_(quotes), codes_(codes), blocks_(blocks), users_(users) {}

  void forEachQuote(const std::function<void(const QuoteTableRow&)>& visit) const override {
    quotes_.forEachRow(visit);
  }
  std::optional<QuoteTableRow> quoteOf(StockId id) const override { return quotes_.rowOf(id); }
  std::string nameOf(StockId id) const override { return codes_.nameOf(id); }
  std::vector<StockId> userStocks() const override;
  std::vector<StockId> blockMembers(std::int32_t block) const override;

 private:
  const QuoteTable& quotes_;
  const CodeList& codes_;
  const BlockManager& blocks_;
  const UserStockList* users_;
};

}  // namespace ostrel
