#include "views/side/SidePanelStoreSource.h"

#include "market/BlockDirectory.h"

namespace ostrel {
namespace {

// A stock without ticks of today (an imported history, a folder browsed offline, a day not
// yet fetched) shows its last quote-table row rather than zeros.
void useQuoteTableRow(const QuoteTable& table, StockId stock, QuoteObject& quote) {
  const std::optional<QuoteTableRow> row = table.rowOf(stock);
  if (!row || !(row->last > 0)) return;
  quote.snapshot = quoteSnapshotOf(*row);
  quote.hasSnapshot = true;
  quote.fromQuoteTable = true;
}

}  // namespace

SideData SidePanelStoreSource::read(StockId stock, KPeriod period) {
  SideData data;
  data.quote.info.id = stock;
  bool current = false;
  store_.readViewCopy(static_cast<int>(period), [&](StockCache& copy) {
    current = copy.id() == stock;
    if (!current) return;
    data.quote = copy.quoteObject();
    data.ticks = copy.ticks().ticks();
    data.tickPreviousClose = copy.ticks().previousClose();
    data.minutes = copy.intraday().minutes();
    data.volumeRatio = copy.volumeRatio(5);
    if (copy.diagnosis().hasText()) data.diagnosisText = copy.diagnosis().text();
  });
  if (!current) return data;
  if (!data.quote.hasSnapshot) useQuoteTableRow(store_.quoteTable(), stock, data.quote);
  BlockDirectory& directory = *BlockDirectory::instance();
  const BlockIndex& index = directory.acquire();
  data.sectors = sectorEntries(index, stock);
  directory.release();
  return data;
}

}  // namespace ostrel
