// ostrel-cli render over a data directory synchronised from the demo market: the PNG
// holds the same candles, in their colours and places, as the view painted in-process.
#include <sys/wait.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <cstdio>

#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "formula/StoredFormulaSet.h"
#include "market/ClientDataTree.h"
#include "market/MarketDataStore.h"
#include "market/SkinDirectory.h"
#include "qt/ImageCache.h"
#include "qt/QtCanvas.h"
#include "support/DemoServerTest.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartPalette.h"
#include "views/common/ChartSettings.h"
#include "views/kline/KLineView.h"
#include "views/kline/StoreKLineProvider.h"

namespace ostrel {
namespace {

using RunResult = testing::CommandRun;

RunResult runCli(const std::string& arguments) {
  return testing::runCommand(std::string(OSTREL_CLI_PATH) + " " + arguments + " 2>&1");
}

class RenderCommandTest : public DemoServerTest {
 protected:
  void SetUp() override {
    DemoServerTest::SetUp();
    if (HasFatalFailure()) return;
    RunResult sync = runCli("sync --data-dir " + clientDir_ + " --host 127.0.0.1 --port " +
                            std::to_string(server_->port()) + " --now " + std::to_string(now_) + " --stocks SH" +
                            codeText(stock_));
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    png_ = (root_ / "kline.png").string();
  }
  std::string renderArguments() const {
    return "render --data-dir " + clientDir_ + " --stock " + codeText(stock_) + " --view kline --size 1200x700 --out " + png_;
  }
  std::string png_;
};

TEST_F(RenderCommandTest, PngShowsTheCandlesGridAndPanesOfTheView) {
  RunResult render = runCli(renderArguments());
  ASSERT_EQ(render.exitCode, 0) << render.output;
  QImage image(QString::fromStdString(png_));
  ASSERT_EQ(image.size(), QSize(1200, 700));

  // The same view over the same directory, to know where each candle belongs.
  ensureTestApp();
  setClientDataRoot(clientDir_);  // the skin directory prepares the client's folders
  ChartSettings::destroy();
  const DataTree tree = clientDataTree();
  MarketDataStore store(nullptr, tree);
  ASSERT_TRUE(store.codeList().load(tree.codeListPath()));
  ASSERT_TRUE(store.selectId(stock_));
  // What the render command loads besides the bars: the side column shows the blocks.
  store.loadFinance();
  store.loadBlocks();
  store.loadExRights();
  store.setFormulaSet(std::make_unique<StoredFormulaSet>(tree.formulaPath()));
  ASSERT_TRUE(store.loadFormulas());
  StoreKLineProvider provider(store);
  FormulaEngine engine;
  KLineServices services;
  services.data = &provider;
  services.engine = &engine;
  services.library = formulaLibrary();
  ImageCache::useSkinFolder(SkinDirectory::instance()->path());
  services.images = ImageCache::instance();
  services.paneConfigPath = (root_ / "techwin.conf").string();
  KLineView view(services, nullptr);
  view.resize({0, 0, 1200, 700});
  QImage expected(1200, 700, QImage::Format_RGB32);
  {
    QPainter painter(&expected);
    QtCanvas canvas(painter);
    view.paint(canvas);
  }
  EXPECT_EQ(view.model().mainFormulaName(), u"MA");
  EXPECT_EQ(view.model().paneNames(), (std::vector<std::u16string>{u"VOL", u"MACD"}));
  EXPECT_EQ(view.model().layout().panes.size(), 2u);

  const ChartPalette& palette = chartPalette();
  auto at = [&](int x, int y) { return static_cast<std::uint32_t>(image.pixel(x, y) & 0xFFFFFF); };
  const std::vector<KBar> bars = provider.bars(KPeriod::Day, AdjustMode::None);
  const VisibleRange range = view.model().range;
  ASSERT_GT(range.last - range.first, 20);
  int rising = 0, falling = 0;
  for (int i = range.first; i <= range.last; ++i) {
    const KBar& bar = bars[i];
    BarSlot slot = barSlot(view.model().layout().mainDrawing.left, i - range.first, view.model().barPitch);
    // The wick runs down the centre from the high to the low; formula lines may cross
    // it, so some pixel of the column carries the candle's colour.
    auto columnHas = [&](Color colour) {
      for (int y = view.model().scale().y(bar.high); y <= view.model().scale().y(bar.low); ++y)
        if (at(slot.centre(), y) == colour.rgb()) return true;
      return false;
    };
    if (bar.close > bar.open) {
      EXPECT_TRUE(columnHas(palette.rise)) << "bar " << i;
      ++rising;
    } else if (bar.close < bar.open) {
      EXPECT_TRUE(columnHas(palette.fall)) << "bar " << i;
      ++falling;
    } else {
      EXPECT_TRUE(columnHas(palette.level)) << "bar " << i;
    }
  }
  EXPECT_GT(rising, 0);
  EXPECT_GT(falling, 0);

  // Dotted value lines across the main chart in the frame colour.
  const Rect& area = view.model().layout().mainDrawing;
  int gridRows = 0;
  for (int y = area.top + 2; y < area.bottom - 2; ++y) {
    int dots = 0;
    for (int x = area.left; x < area.right; ++x) dots += at(x, y) == palette.frame.rgb();
    if (dots > area.width() / 4) ++gridRows;
  }
  EXPECT_GE(gridRows, 2);
  // And the whole picture is what one paint of the view gives.
  EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB32) == expected);
  ChartSettings::destroy();
}

TEST_F(RenderCommandTest, BadRequestsFailWithoutWritingAFile) {
  struct Case {
    std::string arguments;
    int exitCode;
  };
  const std::string base = "render --data-dir " + clientDir_ + " --out " + png_;
  const Case cases[] = {
      {base + " --stock 999999", 1},                                // not in the code list
      {base + " --stock " + codeText(stock_) + " --size 12x", 2},   // malformed size
      {base + " --stock " + codeText(stock_) + " --cursor 99999", 2},  // beyond the bars
      {"render --data-dir " + (root_ / "none").string() + " --stock 600000 --out " + png_, 1},  // no market
  };
  for (const Case& c : cases) {
    RunResult run = runCli(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
    EXPECT_FALSE(std::filesystem::exists(png_)) << c.arguments;
  }
  // techwin.conf of the directory is left alone by a render that changes the panes.
  RunResult panes = runCli(renderArguments() + " --panes 4 --cursor 3 --period 7 --adjust 2");
  EXPECT_EQ(panes.exitCode, 0) << panes.output;
  EXPECT_FALSE(std::filesystem::exists(clientDir_ + "/techwin.conf"));
}

}  // namespace
}  // namespace ostrel
