// ostrel-cli render --drawings and ostrel-cli stats over a data directory synchronised from
// the demo market.
#include <QImage>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "market/ClientDataTree.h"
#include "market/MarketDataStore.h"
#include "market/MarketTime.h"
#include "support/DemoServerTest.h"
#include "support/RunCommand.h"
#include "views/kline/StoreKLineProvider.h"
#include "views/kline/drawings/DrawingFile.h"

namespace ostrel {
namespace {

constexpr std::uint32_t kProbe = 0x11EA75;  // a colour no other part of the chart uses

// Redirecting stderr into the captured output lets the tests find messages such as "2 drawings" or
// "damaged" wherever the command writes them.
testing::CommandRun runCli(const std::string& arguments) {
  return testing::runCommand(std::string(OSTREL_CLI_PATH) + " " + arguments + " 2>&1");
}

class DrawingCommandsTest : public DemoServerTest {
 protected:
  void SetUp() override {
    DemoServerTest::SetUp();
    if (HasFatalFailure()) return;
    // Only stock_ is synchronised, with --now at the server's fixed time.
    auto sync = runCli("sync --data-dir " + clientDir_ + " --host 127.0.0.1 --port " + std::to_string(server_->port()) +
                       " --now " + std::to_string(now_) + " --stocks SH" + codeText(stock_));
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    const DataTree tree(clientDir_);
    // The unadjusted daily bars and ex-rights events are read through the client's own store and
    // provider, so both tests compare the commands against what the client itself would load.
    MarketDataStore store(nullptr, tree);
    ASSERT_TRUE(store.codeList().load(tree.codeListPath()));
    ASSERT_TRUE(store.selectId(stock_));
    store.loadExRights();
    StoreKLineProvider provider(store);
    bars_ = provider.bars(KPeriod::Day, AdjustMode::None);
    events_ = provider.exRights();
    // More than 40 bars leave room for the stats ranges, such as the last twenty bars and three
    // bars either side of an ex-rights day.
    ASSERT_GT(bars_.size(), 40u);
  }
  std::vector<KBar> bars_;
  std::vector<ExRightsRecord> events_;
};

// Rows of the picture with more than `least` pixels of the colour.
int rowsOf(const QImage& image, std::uint32_t colour, int least) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    int n = 0;
    // The alpha byte is masked off, so only the RGB value is compared with the colour.
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == colour;
    // A row counts only when more than least pixels match: with 400, a line across the bars' area
    // counts and shorter runs do not.
    rows += n > least;
  }
  return rows;
}

TEST_F(DrawingCommandsTest, RenderPaintsTheDrawingsOfAFileOrOfTheUser) {
  const KBar& last = bars_.back();
  ChartDrawing level;
  level.tool = DrawingTool::Horizontal;
  // The mid price keeps the line inside the chart's price range: a high of 10.4 and a low of 10.0
  // give 10.2.
  level.anchors = {{last.time, (last.high + last.low) / 2.0}};
  // The same RGB value as kProbe, so rowsOf finds this drawing's pixels.
  level.color = Color{0x11, 0xEA, 0x75};
  ChartDrawing minute = level;
  minute.family = DrawingFamily::Minute;  // not on the daily chart
  // At the high, the minute drawing would show up as a second row if it were painted.
  minute.anchors[0].price = last.high;
  const std::string file = (root_ / "mine.drw").string();
  ASSERT_TRUE(saveDrawingFile(file, {level, minute}));
  const std::string png = (root_ / "drawn.png").string();
  const std::string render = "render --data-dir " + clientDir_ + " --stock " + codeText(stock_) + " --size 1200x700 --out " + png;

  auto run = runCli(render);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Without --drawings, not a single pixel has the probe colour (least 0).
  EXPECT_EQ(rowsOf(QImage(QString::fromStdString(png)), kProbe, 0), 0);

  run = runCli(render + " --drawings " + file);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("2 drawings"), std::string::npos) << run.output;
  // One line across the bars' area: the daily drawing, not the minute one.
  EXPECT_EQ(rowsOf(QImage(QString::fromStdString(png)), kProbe, 400), 1);

  // The user's own file in the data directory.
  const std::string own = DataTree(clientDir_).drawingFile("李四", stock_);
  ASSERT_TRUE(saveDrawingFile(own, {level}));
  // default with --user reads the file that drawingFile gives for that user and stock.
  run = runCli(render + " --drawings default --user 李四");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(rowsOf(QImage(QString::fromStdString(png)), kProbe, 400), 1);

  // A damaged file fails the render and stays where it is.
  std::ofstream(file, std::ios::trunc) << "ostrel-drawings 1\nday segment\n";
  // The picture is removed first, so the check below shows the failed render wrote none.
  std::filesystem::remove(png);
  run = runCli(render + " --drawings " + file);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("damaged"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(png));
}

std::string fixed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The figures of bars [first, last] worked out plainly, in the command's words.
std::vector<std::string> plainFigures(const std::vector<KBar>& bars, int first, int last) {
  double high = bars[first].high, low = bars[first].low, volume = 0, amount = 0;
  int up = 0, down = 0;
  // The previous bar's close is the reference, or the first bar's open when the range starts at
  // bar 0. A reference of 10.00, a last close of 10.50, a high of 10.60 and a low of 9.90 give 涨跌
  // +0.50, 涨幅 +5.00% and 振幅 7.00%.
  const double reference = first > 0 ? bars[first - 1].close : bars[first].open;
  for (int i = first; i <= last; ++i) {
    high = std::max<double>(high, bars[i].high);
    low = std::min<double>(low, bars[i].low);
    volume += bars[i].volume;
    amount += bars[i].amount;
    // Each bar is compared with the close before it; an equal close counts as neither up nor down.
    const double before = i > first ? bars[i - 1].close : reference;
    up += bars[i].close > before;
    down += bars[i].close < before;
  }
  const double close = bars[last].close;
  return {fixed("周期数 %.0f", last - first + 1),
          fixed("开盘 %.2f", bars[first].open),
          fixed("最高 %.2f", high),
          fixed("最低 %.2f", low),
          fixed("收盘 %.2f", close),
          fixed("涨跌 %+.2f", close - reference),
          fixed("涨幅 %+.2f%%", (close - reference) * 100 / reference),
          fixed("振幅 %.2f%%", (high - low) * 100 / reference),
          fixed("总手 %.0f", volume),
          fixed("金额(万) %.1f", amount / 10),
          fixed("均价 %.3f", amount * 10 / volume),
          fixed("上涨 %.0f", up),
          fixed("下跌 %.0f", down)};
}

TEST_F(DrawingCommandsTest, StatsAgreeWithAPlainComputationOverTheStoredBars) {
  const int n = static_cast<int>(bars_.size());
  // With 60 bars these are 0..4, 30..30, 40..59 and 0..59.
  std::vector<std::pair<int, int>> ranges = {{0, 4}, {n / 2, n / 2}, {n - 20, n - 1}, {0, n - 1}};
  // A range with an ex-rights day inside, where the market has one for the stock.
  for (const ExRightsRecord& e : events_) {
    // Dates are compared by date key, so the bar found is the first on or after the event's day,
    // whatever its time of day.
    auto day = std::find_if(bars_.begin(), bars_.end(), [&](const KBar& b) { return dateKey(b.time) >= dateKey(e.date); });
    // The index must lie between 4 and n-4, so the range of three bars either side stays inside
    // the bars.
    if (day - bars_.begin() > 3 && bars_.end() - day > 3) ranges.push_back({int(day - bars_.begin()) - 3, int(day - bars_.begin()) + 3});
  }
  ASSERT_GT(ranges.size(), 4u) << "the demo market has no ex-rights day inside the stock's bars";
  for (auto [first, last] : ranges) {
    SCOPED_TRACE(::testing::Message() << first << ".." << last);
    auto run = runCli("stats --data-dir " + clientDir_ + " --stock " + codeText(stock_) + " --from " +
                      std::to_string(dateKey(bars_[first].time)) + " --to " + std::to_string(dateKey(bars_[last].time)));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const std::string& line : plainFigures(bars_, first, last))
      EXPECT_NE(run.output.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.output;
  }
  // A range with no bars in it must make the command fail with exit code 1.
  auto none = runCli("stats --data-dir " + clientDir_ + " --stock " + codeText(stock_) + " --from 19900101 --to 19900102");
  EXPECT_EQ(none.exitCode, 1) << none.output;
}

}  // namespace
}  // namespace ostrel
