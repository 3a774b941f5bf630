#include "views/side/SidePanelStoreSource.h"

#include "market/BlockDirectory.h"
#include "views/common/ChartSettings.h"

namespace ostrel {

// The view copy the charts read; the period only matters when the copy is made.
StockCache* SidePanelStoreSource::cache() { return store_.viewCopy(static_cast<int>(ChartSettings::instance()->period())); }

QuoteObject SidePanelStoreSource::quote() {
  StockCache* copy = cache();
  return copy ? copy->quoteObject() : QuoteObject{};
}

std::vector<TickRecord> SidePanelStoreSource::ticks() {
  StockCache* copy = cache();
  return copy ? copy->ticks().ticks() : std::vector<TickRecord>{};
}

float SidePanelStoreSource::tickPreviousClose() {
  StockCache* copy = cache();
  return copy ? copy->ticks().previousClose() : 0.0f;
}

std::vector<MinuteRecord> SidePanelStoreSource::minutes() {
  StockCache* copy = cache();
  return copy ? copy->intraday().minutes() : std::vector<MinuteRecord>{};
}

std::optional<float> SidePanelStoreSource::volumeRatio() {
  StockCache* copy = cache();
  return copy ? copy->volumeRatio(5) : std::nullopt;
}

std::string SidePanelStoreSource::diagnosisText() {
  StockCache* copy = cache();
  return copy && copy->diagnosis().hasText() ? copy->diagnosis().text() : std::string{};
}

std::vector<SectorEntry> SidePanelStoreSource::sectors() {
  BlockDirectory& directory = *BlockDirectory::instance();
  const BlockIndex& index = directory.acquire();
  std::vector<SectorEntry> entries = sectorEntries(index, store_.currentId());
  directory.release();
  return entries;
}

}  // namespace ostrel
