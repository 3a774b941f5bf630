// Every quote-server reply payload (begin, end, then the records) as the store takes it
// in: code list, quote table, daily and five-minute bars, ticks, finance, F10, blocks,
// ex-rights, the index status record and the formula set, each then read the way the
// views read it (bars of every period and their chip distribution, the intraday minutes
// and capital flow of the ticks, price adjustment by the events). The first input byte
// picks the reply; the rest is the payload the connection hands on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "formula/FormulaCipher.h"
#include "formula/FormulaDownload.h"
#include "formula/FormulaLibrary.h"
#include "market/BlockDirectory.h"
#include "market/BlockManager.h"
#include "market/CodeList.h"
#include "market/ExRightsManager.h"
#include "market/FinanceManager.h"
#include "market/PriceAdjustment.h"
#include "market/QuoteTable.h"
#include "market/StockCache.h"
#include "net/IndexStatus.h"
#include "net/RequestCodes.h"
#include "platform/LittleEndian.h"

using namespace ostrel;

namespace {

enum Payload : std::uint8_t {
  kCodeList, kQuoteTable, kDayBars, kMin5Bars, kTicks, kFinance, kF10, kBlocks, kExRights, kFormulas, kIndexStatus,
  kPayloadCount
};

constexpr StockId kStock = 600000;
constexpr int kPeriods = 10;  // 1 five-minute ... 6 daily ... 10 yearly

ByteBuffer bufferOf(const std::uint8_t* data, std::size_t size) {
  ByteBuffer buffer;
  buffer.append(data, size);
  return buffer;
}

std::vector<KBar> fixtureBars() {
  std::vector<KBar> bars;
  for (int i = 0; i < 30; ++i) {
    const float p = 10.0f + static_cast<float>(i % 5);
    bars.push_back(KBar{1262275200 + i * 86400, p, p + 1, p - 1, p + 0.5f, 1000, 2000});
  }
  return bars;
}

void codeList(const std::uint8_t* data, std::size_t size) {
  fuzz::FixedSource source(data, size);
  CodeList list;
  list.update(source);
  for (int i = 0; i < list.count(); ++i) {
    const StockId id = list.idAt(i);
    list.indexOf(id);
    list.idOfCode(list.codeOf(id));
    list.nameOf(id);
    list.pinyinOf(id);
    list.isIndex(id);
    list.marketOf(id);
  }
}

void quoteTable(const std::uint8_t* data, std::size_t size) {
  const ByteBuffer payload = bufferOf(data, size);
  QuoteTable table;
  if (!table.feed(0, &payload)) return;
  table.forEachRow([](const QuoteTableRow&) {});
  table.advancersDecliners(1);
  // What was taken in must save and load again.
  const std::string path = fuzz::scratchTree().quoteTablePath();
  if (table.save(path)) {
    QuoteTable again;
    again.load(path);
  }
}

void stockSeries(Payload kind, const std::uint8_t* data, std::size_t size) {
  const ByteBuffer payload = bufferOf(data, size);
  StockCache cache(kStock, nullptr, nullptr);
  switch (kind) {
    case kDayBars:
      cache.daily().feed(kStock, &payload);
      break;
    case kMin5Bars:
      cache.min5().feed(kStock, &payload);
      break;
    case kTicks:
      cache.ticks().feed(kStock, &payload);
      cache.intraday();
      cache.quoteObject();
      fuzz::capitalFlowOf(cache.ticks().ticks());
      return;
    case kF10: {
      F10Series& f10 = cache.f10();
      if (!f10.feed(kStock, &payload)) return;
      for (const std::string& name : f10.sectionNames()) f10.section(name);
      return;
    }
    default:
      return;
  }
  for (int period = 1; period <= kPeriods; ++period) cache.series(period).bars();
  cache.volumeRatio();
  fuzz::chipsOf(cache.daily().bars());
}

void finance(const std::uint8_t* data, std::size_t size) {
  fuzz::FixedSource source(data, size);
  FinanceManager manager(fuzz::scratchTree().financePath());
  if (!manager.update(source)) return;
  manager.recordOf(kStock);
  manager.save();
}

void blocks(const std::uint8_t* data, std::size_t size) {
  fuzz::FixedSource source(data, size);
  BlockManager manager(fuzz::scratchTree().blocksPath());
  if (!manager.update(source)) return;
  BlockDirectory directory;
  directory.setBlockData(manager.data());
  directory.acquire();
  directory.release();
}

void exRights(const std::uint8_t* data, std::size_t size) {
  static const std::vector<KBar> bars = fixtureBars();
  fuzz::FixedSource source(data, size);
  ExRightsManager manager(fuzz::scratchTree().exRightsPath());
  manager.update(source);
  // The stocks the payload names, with the events in front of the first header.
  std::vector<StockId> stocks{0};
  for (std::size_t offset = kPayloadPrefixSize; offset + sizeof(ExRightsRecord) <= size; offset += sizeof(ExRightsRecord))
    if (readLE<std::int32_t>(ByteSpan(data, size), offset) == kExRightsHeaderMark)
      stocks.push_back(stockOfExRightsHeader(ByteSpan(data + offset, sizeof(ExRightsRecord))));
  std::vector<ExRightsRecord> events;
  const GapRule gap{0, 0.11f};
  for (StockId id : stocks) {
    if (!manager.eventsOf(id, events)) continue;
    adjustBackward(bars, events, gap);
    adjustForward(bars, events, gap);
  }
  manager.save();
}

// The payload carries the document in plain form: it is enciphered here as the server
// does, so that the fuzzer's changes reach the document reader.
void formulas(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> payload(data, data + size);
  if (payload.size() > kPayloadPrefixSize)
    rc4Apply(formulaKey(), payload.data() + kPayloadPrefixSize, payload.size() - kPayloadPrefixSize);
  fuzz::FixedSource source(payload.data(), payload.size());
  FormulaDownload download(fuzz::scratchTree().formulaPath());
  if (!download.updateFormulas(source)) return;
  FormulaLibrary library;
  library.reload(download.document());
  FormulaDownload reloaded(download.path());
  reloaded.loadFormulas();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::scratchDataRoot();
  if (size < 1) return 0;
  const auto kind = static_cast<Payload>(data[0] % kPayloadCount);
  ++data;
  --size;
  switch (kind) {
    case kCodeList: codeList(data, size); break;
    case kQuoteTable: quoteTable(data, size); break;
    case kDayBars:
    case kMin5Bars:
    case kTicks:
    case kF10: stockSeries(kind, data, size); break;
    case kFinance: finance(data, size); break;
    case kBlocks: blocks(data, size); break;
    case kExRights: exRights(data, size); break;
    case kFormulas: formulas(data, size); break;
    case kIndexStatus: {
      fuzz::FixedSource source(data, size);
      requestIndexStatus(source);
      break;
    }
    case kPayloadCount: break;
  }
  return 0;
}
