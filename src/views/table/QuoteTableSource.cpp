/*
 * Collects id lists for MarketQuoteSource: the user list's ids in its order, none without a list,
 * and the stocks whose member entry names the block.
 */
#include "views/table/QuoteTableSource.h"

namespace ostrel {

std::vector<StockId> MarketQuoteSource::userStocks() const {
  std::vector<StockId> ids;
  if (!users_) return ids;
  for (const UserStock& entry : users_->entries()) ids.push_back(entry.id);
  return ids;
}

std::vector<StockId> MarketQuoteSource::blockMembers(std::int32_t block) const {
  std::vector<StockId> ids;
  const std::shared_ptr<const BlockData> data = blocks_.data();
  for (const BlockMember& member : data->members)
    if (member.block == block) ids.push_back(member.stock);
  return ids;
}

}  // namespace ostrel
