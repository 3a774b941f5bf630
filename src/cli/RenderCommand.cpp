// ostrel-cli render: paints a view of a stock from a data directory into a PNG, headless,
// through the same view and raster canvas as the window.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "cli/Commands.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "formula/StoredFormulaSet.h"
#include "market/ClientDataTree.h"
#include "market/SkinDirectory.h"
#include "market/MarketDataStore.h"
#include "platform/FileProblem.h"
#include "platform/ProcessObjects.h"
#include "platform/SessionValues.h"
#include "qt/ImageCache.h"
#include "qt/QtCanvas.h"
#include "views/common/ChartSettings.h"
#include "views/kline/KLineView.h"
#include "views/intraday/IntradayStoreData.h"
#include "views/intraday/IntradayView.h"
#include "views/kline/StoreKLineProvider.h"
#include "views/kline/drawings/DrawingFile.h"

namespace ostrel::cli {
namespace {

struct RenderOptions {
  std::string dataDir;
  std::string stock;
  std::string view = "kline";
  int period = static_cast<int>(KPeriod::Day);
  int adjust = static_cast<int>(AdjustMode::None);
  int panes = -1;  // -1: as techwin.conf (or the default) has it
  int cursor = -1;
  int side = 0;       // 0: the view's own side kind
  int subChart = 0;   // intraday sub-chart id
  int mode = 1;       // intraday: 1 chart, 2 ticks, 3 minutes, 4 big orders
  int views = 1;      // intraday charts in the window
  std::int64_t now = 0;  // the service clock; 0 keeps the machine's
  std::string drawings;  // a drawing file, or "default" for the user's file of the stock
  std::string user;      // whose default file; empty: the session's user
  std::string size = "1200x700";
  std::string out;
};

std::optional<std::pair<int, int>> parseSize(const std::string& text) {
  int w = 0, h = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return std::nullopt;
  constexpr int kMaxSide = 8192;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return std::nullopt;
  return std::pair{w, h};
}

// The id of a code as the code list knows it ("600000"), or with market letters
// ("SZ000001"), which tell apart the codes the two markets share.
StockId stockOf(CodeList& list, const std::string& text) {
  if (StockId id = list.idOfCode(text); id != 0) return id;
  if (auto id = parseStockCode(text); id && list.nameOf(*id).size() > 0) return *id;
  return 0;
}

// The view reads the pane set from techwin.conf and writes it back when it goes; a render
// works on a copy so that it leaves the data directory as it was.
std::string paneConfigCopy(const DataTree& tree) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path copy = fs::temp_directory_path(ec) / ("ostrel-render-" + std::to_string(getpid()) + ".conf");
  fs::remove(copy, ec);
  if (fs::exists(tree.paneLayoutPath(), ec)) fs::copy_file(tree.paneLayoutPath(), copy, ec);
  return copy.string();
}

// Moves the cursor to index with the arrow keys, as a user would.
bool placeCursor(KLineView& view, int index) {
  if (index < 0) return true;
  if (index >= static_cast<int>(view.model().bars().size())) return false;
  view.input().keyDown(ChartKey::Left, {});
  for (int at = view.model().range.cursor; at != index; at = view.model().range.cursor) {
    view.input().keyDown(at > index ? ChartKey::Left : ChartKey::Right, {});
    if (view.model().range.cursor == at) return false;
  }
  return true;
}

// Loads the code list and makes the asked stock current; 0 (with a message) when it cannot.
StockId openStock(MarketDataStore& store, const RenderOptions& options) {
  const std::string codeList = store.tree().codeListPath();
  if (!store.codeList().load(codeList)) {
    std::fprintf(stderr, "render: cannot read the code list %s: %s\n", codeList.c_str(),
                 readProblem(codeList, "damaged or not a code list").c_str());
    return 0;
  }
  const StockId id = stockOf(store.codeList(), options.stock);
  if (id == 0 || !store.selectId(id)) {
    std::fprintf(stderr, "render: \"%s\" is not in the code list %s\n", options.stock.c_str(), codeList.c_str());
    return 0;
  }
  return id;
}

bool savePng(const QImage& image, const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "render: cannot write %s: %s\n", path.c_str(), file.errorString().toStdString().c_str());
    return false;
  }
  QImageWriter writer(&file, "png");
  if (writer.write(image) && file.flush()) return true;
  std::fprintf(stderr, "render: cannot write %s: %s\n", path.c_str(), writer.errorString().toStdString().c_str());
  return false;
}

// The intraday window: the asked stock in the first chart, the stocks after it in the
// code list in the others.
int renderIntraday(const RenderOptions& options, int width, int height) {
  MarketDataStore store(nullptr, clientDataTree());  // no quote server: what the directory holds
  const StockId id = openStock(store, options);
  if (id == 0) return kFailed;
  IntradayStoreData data(store, nullptr, nullptr);
  std::vector<Rect> cells = intradayCells({0, 0, width, height}, options.views);
  std::vector<StockId> ids;
  const int first = store.codeList().indexOf(id), count = store.codeList().count();
  for (std::size_t k = 0; k < cells.size(); ++k) ids.push_back(store.codeList().idAt((first + static_cast<int>(k)) % count));
  data.showStocks(ids);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  QtCanvas canvas(painter);
  std::size_t minutes = 0;
  QuoteLabelSession labels;  // one session for the charts of the window
  for (std::size_t k = 0; k < cells.size(); ++k) {
    IntradayView view(IntradayServices{&data, {}, &labels}, nullptr);
    // One chart shows the side column; several show none, as the window has them.
    const int side = options.side != 0 ? options.side : cells.size() == 1 ? static_cast<int>(SidePanelKind::Ticks)
                                                                           : static_cast<int>(SidePanelKind::None);
    view.input().setView(static_cast<IntradayMode>(options.mode), options.subChart, side);
    view.resize(cells[k]);
    view.input().setStock(ids[k]);
    view.paint(canvas);
    if (k == 0) minutes = view.model().day().minutes.size();
  }
  painter.end();
  if (!savePng(image, options.out)) return kFailed;
  std::printf("%s: %zu minutes of %s in %zu charts, %dx%d\n", options.out.c_str(), minutes, codeText(id).c_str(),
              cells.size(), width, height);
  return 0;
}

int renderKLine(const RenderOptions& options, int width, int height) {
  MarketDataStore store(nullptr, clientDataTree());  // no quote server: what the directory holds
  const StockId id = openStock(store, options);
  if (id == 0) return kFailed;
  store.loadFinance();
  store.loadBlocks();  // the sector panel lists the stock's blocks
  store.loadExRights();
  store.setFormulaSet(std::make_unique<StoredFormulaSet>(store.tree().formulaPath()));
  if (!store.loadFormulas())
    std::fprintf(stderr, "render: no formula set in %s; panes stay empty\n", store.tree().root().c_str());

  ChartSettings& settings = *ChartSettings::instance();
  settings.setPeriod(static_cast<KPeriod>(options.period));
  settings.setAdjustMode(static_cast<AdjustMode>(options.adjust));
  StoreKLineProvider provider(store);
  FormulaEngine engine;
  KLineServices services;
  services.data = &provider;
  services.engine = &engine;
  services.library = formulaLibrary();
  SkinDirectory* skin = SkinDirectory::instance();
  ImageCache::useSkinFolder(skin ? skin->path() : std::string());
  services.images = ImageCache::instance();
  services.paneConfigPath = paneConfigCopy(store.tree());

  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  int exitCode = 0;
  {
    KLineView view(services, nullptr);
    if (options.panes >= 0) view.input().setPaneCount(options.panes);
    if (options.side != 0) view.input().setSidePanel(static_cast<SidePanelKind>(options.side));
    // Laid out first, so that the cursor lands where the keys put it.
    view.resize({0, 0, width, height});
    std::size_t drawingCount = 0;
    if (!options.drawings.empty()) {
      const std::string path = options.drawings == "default"
                                   ? store.tree().drawingFile(options.user.empty() ? userName() : options.user, id)
                                   : options.drawings;
      DrawingLoad load = readDrawingFile(path);
      if (!load.problem.empty()) {
        std::fprintf(stderr, "render: %s\n", load.problem.c_str());
        exitCode = kFailed;
      }
      drawingCount = load.drawings.size();
      view.input().showDrawings(std::move(load.drawings));
    }
    if (exitCode != 0) {
    } else if (!placeCursor(view, options.cursor)) {
      std::fprintf(stderr, "render: --cursor %d is outside the %zu bars\n", options.cursor, view.model().bars().size());
      exitCode = kUsageError;
    } else {
      QPainter painter(&image);
      QtCanvas canvas(painter);
      view.paint(canvas);
      painter.end();
      if (!savePng(image, options.out)) {
        exitCode = kFailed;
      } else {
        std::printf("%s: %zu bars of %s, %dx%d", options.out.c_str(), view.model().bars().size(), codeText(id).c_str(), width,
                    height);
        if (!options.drawings.empty()) std::printf(", %zu drawings", drawingCount);
        std::printf("\n");
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove(services.paneConfigPath, ec);
  return exitCode;
}

// Qt looks into $XDG_RUNTIME_DIR while it starts and warns when it is not set, as on a
// machine without a login session; a render then gets a private one of its own for as long
// as it runs.
class RuntimeDirectory {
 public:
  RuntimeDirectory() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set != nullptr && *set != '\0') return;
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "ostrel-runtime-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) return;  // mode 0700, as Qt wants it
    made_ = pattern;
    setenv("XDG_RUNTIME_DIR", made_.c_str(), 1);
  }
  ~RuntimeDirectory() {
    if (made_.empty()) return;
    unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(made_, ec);
  }
  RuntimeDirectory(const RuntimeDirectory&) = delete;
  RuntimeDirectory& operator=(const RuntimeDirectory&) = delete;

 private:
  std::string made_;
};

int runRender(const RenderOptions& options) {
  auto size = parseSize(options.size);
  if (!size) {
    std::fprintf(stderr, "render: --size wants WIDTHxHEIGHT of 1 to 8192 pixels each, e.g. 1200x700, not \"%s\"\n",
                 options.size.c_str());
    return kUsageError;
  }
  // The client's folder, which the process-wide image cache also prepares.
  setClientDataRoot(options.dataDir);
  if (options.now > 0) setServiceNow(options.now);
  // Headless whatever the environment says: fonts and images need a GUI application.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "ostrel-cli";
  static char* argv[] = {name, nullptr};
  int exitCode;
  {
    const RuntimeDirectory runtime;
    QGuiApplication app(argc, argv);
    exitCode = options.view == "intraday" ? renderIntraday(options, size->first, size->second)
                                          : renderKLine(options, size->first, size->second);
    destroyProcessObjects();
  }
  return exitCode;
}

void addRenderCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* render = app.add_subcommand("render", "paint a view of a stock into a PNG");
  render->add_option("--data-dir", options->dataDir, "data directory (default: the client's own)");
  render->add_option("--stock", options->stock, "stock code, e.g. 600000 or SZ000001")->required();
  render->add_option("--view", options->view, "the view to paint")->check(CLI::IsMember({"kline", "intraday"}));
  render->add_option("--period", options->period, "1 5-minute ... 6 daily ... 10 yearly")->check(CLI::Range(1, 10));
  render->add_option("--adjust", options->adjust, "1 none, 2 backward, 3 forward")->check(CLI::Range(1, 3));
  render->add_option("--panes", options->panes, "indicator panes")->check(CLI::Range(0, kMaxPanes));
  render->add_option("--cursor", options->cursor, "bar index under the cross-hair")->check(CLI::NonNegativeNumber);
  render->add_option("--side", options->side, "side column kind (SidePanelKind; 10 hides it)")
      ->check(CLI::IsMember({1, 2, 9, 10, 11, 12, 13, 14, 15, 16}));
  render->add_option("--sub", options->subChart, "intraday sub-chart id (0 volume only, 10 auction, 1-9, 11)")
      ->check(CLI::IsMember({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  render->add_option("--mode", options->mode, "intraday: 1 chart, 2 ticks, 3 minutes, 4 big orders")->check(CLI::Range(1, 4));
  render->add_option("--views", options->views, "intraday charts in the window")->check(CLI::IsMember({1, 2, 4, 6, 9}));
  render->add_option("--now", options->now, "service clock in Unix seconds: the day the intraday view shows");
  render->add_option("--drawings", options->drawings, "K-line drawings: a drawing file, or \"default\" for the user's own");
  render->add_option("--user", options->user, "whose drawings --drawings default paints (default: the session's user)");
  render->add_option("--size", options->size, "image size WIDTHxHEIGHT");
  render->add_option("--out", options->out, "PNG file to write")->required();
  render->callback([options, &exitCode] { exitCode = runRender(*options); });
}

}  // namespace

[[maybe_unused]] const bool renderRegistered = registerCommand(&addRenderCommand);

}  // namespace ostrel::cli
