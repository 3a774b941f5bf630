// Every file of the data directory as the client loads it, damaged or not: the code list,
// the quote table, a stock's daily, five-minute, tick, F10 and diagnosis files (through
// the cache pool), finance, ex-rights, blocks, the user's stock list, the stored formula
// set, the shown formulas and the pane layout. The first input byte picks the file; the
// rest is written to it, it is loaded and what was loaded is read as the views read it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "formula/FormulaCipher.h"
#include "formula/FormulaDownload.h"
#include "formula/FormulaLibrary.h"
#include "formula/ShownFormulas.h"
#include "market/BlockDirectory.h"
#include "market/BlockManager.h"
#include "market/CachePool.h"
#include "market/CodeList.h"
#include "market/ExRightsManager.h"
#include "market/FinanceManager.h"
#include "market/QuoteTable.h"
#include "market/UserStockList.h"
#include "platform/LittleEndian.h"
#include "platform/SessionValues.h"
#include "views/kline/PaneConfig.h"

using namespace ostrel;

namespace {

enum File : std::uint8_t {
  kCodeList, kQuoteTable, kDay, kMin5, kTicks, kF10, kDiagnosis, kFinance, kExRights, kBlocks,
  kUserStocks, kFormulas, kShownFormulas, kPaneLayout, kFileCount
};

constexpr StockId kStock = 600000;
constexpr int kPeriods = 10;

std::string pathOf(File file) {
  const DataTree tree = fuzz::scratchTree();
  switch (file) {
    case kCodeList: return tree.codeListPath();
    case kQuoteTable: return tree.quoteTablePath();
    case kDay: return tree.dayFile(kStock);
    case kMin5: return tree.min5File(kStock);
    case kTicks: return tree.tickFile(kStock);
    case kF10: return tree.f10File(kStock);
    case kDiagnosis: return tree.diagFile(kStock);
    case kFinance: return tree.financePath();
    case kExRights: return tree.exRightsPath();
    case kBlocks: return tree.blocksPath();
    case kUserStocks: return tree.userStocksPath();
    case kFormulas: return tree.formulaPath();
    case kShownFormulas: return tree.shownFormulaPath();
    case kPaneLayout: return tree.paneLayoutPath();
    case kFileCount: break;
  }
  return {};
}

void removeAll() {
  for (int f = 0; f < kFileCount; ++f) ::unlink(pathOf(static_cast<File>(f)).c_str());
  ::mkdir(fuzz::scratchTree().diagDir().c_str(), 0700);
}

// The stock's files through the pool, as selecting a stock in the client loads them.
void stockFiles(File file) {
  CachePool pool(nullptr, nullptr, fuzz::scratchTree());
  StockCache* cache = pool.select(kStock);
  if (!cache) return;
  switch (file) {
    case kTicks:
      cache->intraday();
      cache->quoteObject();
      fuzz::capitalFlowOf(cache->ticks().ticks());
      break;
    case kF10:
      for (const std::string& name : cache->f10().sectionNames()) cache->f10().section(name);
      break;
    case kDiagnosis:
      cache->diagnosis().text();
      break;
    default:
      for (int period = 1; period <= kPeriods; ++period) cache->series(period).bars();
      cache->volumeRatio();
      fuzz::chipsOf(cache->daily().bars());
      fuzz::chipsOf(cache->min5().bars());
      break;
  }
}

void load(File file, const std::string& path) {
  switch (file) {
    case kCodeList: {
      CodeList list;
      if (!list.load(path)) return;
      for (int i = 0; i < list.count(); ++i) {
        const StockId id = list.idAt(i);
        list.idOfCode(list.codeOf(id));
        list.nameOf(id);
        list.pinyinOf(id);
      }
      break;
    }
    case kQuoteTable: {
      QuoteTable table;
      if (table.load(path)) table.forEachRow([](const QuoteTableRow&) {});
      break;
    }
    case kDay:
    case kMin5:
    case kTicks:
    case kF10:
    case kDiagnosis:
      stockFiles(file);
      break;
    case kFinance: {
      FinanceManager manager;
      if (manager.load(path)) manager.recordOf(kStock);
      break;
    }
    case kExRights: {
      ExRightsManager manager;
      std::vector<ExRightsRecord> events;
      if (manager.load(path)) manager.eventsOf(kStock, events);
      break;
    }
    case kBlocks: {
      BlockManager manager;
      if (!manager.load(path)) return;
      BlockDirectory directory;
      directory.setBlockData(manager.data());
      directory.acquire();
      directory.release();
      break;
    }
    case kUserStocks: {
      UserStockList list(path);
      list.add(kStock, 1262275200);
      list.entries();
      break;
    }
    case kFormulas: {
      FormulaDownload download(path);
      if (!download.loadFormulas()) return;
      FormulaLibrary library;
      library.reload(download.document());
      break;
    }
    case kShownFormulas:
      readShownFormulas(path);
      break;
    case kPaneLayout:
      readPaneConfig(path);
      break;
    case kFileCount:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::scratchDataRoot();
  if (size < 1) return 0;
  const auto file = static_cast<File>(data[0] % kFileCount);
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  removeAll();
  // formula.dat holds begin, end and the enciphered document; the input carries the
  // document in plain form so that the fuzzer's changes reach the document reader.
  if (file == kFormulas && bytes.size() > 8) rc4Apply(formulaKey(), bytes.data() + 8, bytes.size() - 8);
  // Ticks of another day than the service clock's are not loaded: the clock follows the
  // file's snapshot.
  if (file == kTicks)
    if (const auto time = readLE<std::int32_t>(ByteSpan(bytes), 0)) setServiceNow(*time);
  const std::string path = pathOf(file);
  fuzz::writeInput(path, bytes.data(), bytes.size());
  load(file, path);
  return 0;
}
