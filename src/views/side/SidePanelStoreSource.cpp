#include "views/side/SidePanelStoreSource.h"

#include "market/BlockDirectory.h"

namespace ostrel {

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
  BlockDirectory& directory = *BlockDirectory::instance();
  const BlockIndex& index = directory.acquire();
  data.sectors = sectorEntries(index, stock);
  directory.release();
  return data;
}

}  // namespace ostrel
