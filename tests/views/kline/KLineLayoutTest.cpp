/*
 * These tests cover the pure layout and file helpers that the K-line view builds on. layoutKLine
 * splits the client area into the main chart, indicator panes, side column and info box.
 * fitVisibleRange chooses which bars show for a given width while keeping the cursor's relative
 * place. priceExtremes and priceScale turn bar highs and lows, optionally widened by a formula's
 * range, into a rounded price axis. The pane configuration file stores the pane formula names and
 * a main formula after a marker record, and the reader copes with odd counts and short files.
 */
#include "views/kline/KLineLayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "views/kline/PaneConfig.h"

namespace ostrel {
namespace {

// Five panes of 62 pixels sit under a main chart that is 190 pixels high: 190 + 5 × 62 = 500,
// which leaves 19 pixels at the bottom of the 519. The drawing area starts 17 pixels below the
// chart top and stops 10 pixels short of its right edge.
TEST(KLineLayout, FivePanesIn519Pixels) {
  KLineLayout layout = layoutKLine({0, 0, 1000, 519}, 5);
  EXPECT_EQ(layout.paneUnit, 62);
  EXPECT_EQ(layout.mainChart, (Rect{72, 0, 719, 190}));
  EXPECT_EQ(layout.mainDrawing, (Rect{72, 17, 709, 190}));
  ASSERT_EQ(layout.panes.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(layout.panes[i], (Rect{72, 190 + 62 * i, 719, 252 + 62 * i})) << i;
  EXPECT_EQ(layout.sideColumn, (Rect{720, 56, 1000, 519}));
  EXPECT_EQ(layout.chartColumn, (Rect{72, 0, 719, 519}));
  EXPECT_EQ(layout.infoBox, (Rect{1, 0, 71, 356}));
}

// A VisibleRange is (first, last, cursor), and −1 means none.
TEST(KLineLayout, VisibleRange) {
  struct Case {
    const char* what;
    VisibleRange before;
    int count, fit;
    VisibleRange after;
  };
  // "Unset bounds": 500 bars in a window of 80 show bars 420..499. "Narrowing": cursor 75 sits at
  // 75/99 of 0..99, and in 38..87 it sits at 37/49 ≈ 0.755. "End clamps": widening 450..499 to 100
  // bars cannot pass the last bar, so it becomes 400..499.
  const Case cases[] = {
      {"five bars in a window for 80", {}, 5, 80, {0, 4, -1}},
      {"unset bounds show the newest bars", {}, 500, 80, {420, 499, -1}},
      {"a cursor outside is dropped", {100, 179, 300}, 500, 80, {100, 179, -1}},
      {"narrowing keeps the cursor near 75 %", {0, 99, 75}, 500, 50, {38, 87, 75}},
      {"widening keeps it too", {38, 87, 75}, 500, 100, {0, 99, 75}},
      {"no cursor keeps the last bar", {100, 199, -1}, 500, 50, {150, 199, -1}},
      {"the end of the series clamps", {450, 499, 499}, 500, 100, {400, 499, 499}},
      {"no bars", {3, 9, 5}, 0, 80, {-1, -1, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(fitVisibleRange(c.before, c.count, c.fit), c.after) << c.what;
  // 75 % of the old range stays within a bar or two of 75 % of the new one.
  VisibleRange r = fitVisibleRange({0, 99, 75}, 500, 50);
  EXPECT_NEAR(static_cast<double>(r.cursor - r.first) / (r.last - r.first), 0.75, 0.02);
}

TEST(KLineLayout, PriceScaleRoundsToTenthsOfThreeAndTakesTheFormulaRange) {
  // priceExtremes is asked for bars 0..1 only. The third bar's high of 50 must not count, which
  // leaves a high of 11.2 at index 0 and a low of 9.1 at index 1.
  std::vector<KBar> bars = {{0, 10, 11.2f, 9.95f, 10.5f, 1, 1}, {0, 10, 10.5f, 9.1f, 10, 1, 1}, {0, 1, 50, 1, 1, 1, 1}};
  PriceExtremes e = priceExtremes(bars, 0, 1);
  EXPECT_EQ(e.highIndex, 0);
  EXPECT_EQ(e.lowIndex, 1);
  Rect main{72, 0, 719, 300};
  // A formula range with the lower bound above the upper adds nothing. The axis then rounds
  // outward to multiples of 0.3: 9.1 goes down to 9.0 (30 × 0.3), and 11.2 goes up to 11.4 (38 ×
  // 0.3).
  PriceScale scale = priceScale(e, 1, 0, main);  // the formula produced nothing
  EXPECT_NEAR(scale.lower, 9.0, 1e-9);
  EXPECT_NEAR(scale.upper, 11.4, 1e-9);
  // In a 300-pixel chart, the scale runs from 17 to 286. 9.0 maps to the bottom and 11.4 to the
  // top, and valueAt inverts the mapping.
  EXPECT_EQ(scale.top, 17);
  EXPECT_EQ(scale.bottom, 286);
  EXPECT_EQ(scale.y(9.0), 286);
  EXPECT_EQ(scale.y(11.4), 17);
  EXPECT_NEAR(scale.valueAt(17), 11.4, 1e-9);
  // A formula low of 8.5 lies below the rounded 9.0, so it becomes the lower bound as given. A
  // formula high of 11 stays inside 11.4, so the upper bound does not move.
  scale = priceScale(e, 8.5, 11, main);
  EXPECT_NEAR(scale.lower, 8.5, 1e-9);
  EXPECT_NEAR(scale.upper, 11.4, 1e-9);
}

class PaneConfigTest : public ::testing::Test {
 protected:
  // Adding the random seed and the test name keeps concurrent or repeated runs out of each other's
  // directories.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("ostrel-paneconfig-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string path = (dir / "techwin.conf").string();
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The layout is a 4-byte count in host byte order, followed by records of 20 UTF-16 units (40
  // bytes), each zero-padded after its name.
  void writeRaw(std::int32_t count, const std::vector<std::u16string>& records) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& r : records) {
      char16_t unit[20] = {};
      std::copy(r.begin(), r.end(), unit);
      out.write(reinterpret_cast<const char*>(unit), 40);
    }
  }
};

TEST_F(PaneConfigTest, MissingFileAndFilling) {
  EXPECT_FALSE(readPaneConfig(path).has_value());
  // Missing names are filled from nine defaults, in their order, after whatever names are given.
  EXPECT_EQ(paneFormulaNames({}), (std::vector<std::u16string>{u"VOL", u"MACD", u"KDJ", u"DMI", u"DMA", u"FSL", u"TRIX",
                                                                u"CR", u"BRAR"}));
  EXPECT_EQ(paneFormulaNames({u"X", u"Y", u"Z"}),
            (std::vector<std::u16string>{u"X", u"Y", u"Z", u"DMI", u"DMA", u"FSL", u"TRIX", u"CR", u"BRAR"}));
}

TEST_F(PaneConfigTest, RoundTripWithMainFormula) {
  ASSERT_TRUE(writePaneConfig(path, {u"VOL", u"KDJ", u"MACD"}, u"BOLL"));
  // Five 40-byte records follow the count: the three pane names, the marker and the main formula
  // name.
  EXPECT_EQ(std::filesystem::file_size(path), 4u + 5 * 40);
  auto config = readPaneConfig(path);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->paneCount, 3);
  EXPECT_EQ(config->names, (std::vector<std::u16string>{u"VOL", u"KDJ", u"MACD"}));
  EXPECT_EQ(config->mainFormula, u"BOLL");
}

TEST_F(PaneConfigTest, OddFiles) {
  // A count of 12 with nine names reads nine panes.
  writeRaw(12, {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I"});
  auto config = readPaneConfig(path);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->paneCount, 9);
  EXPECT_EQ(config->names.size(), 9u);
  // The marker is compared without regard to case.
  writeRaw(1, {u"VOL", u"vur_main_tech", u"EXPMA"});
  EXPECT_EQ(readPaneConfig(path)->mainFormula, u"EXPMA");
  // A short file keeps what was read; a negative count reads no pane.
  writeRaw(3, {u"VOL"});
  config = readPaneConfig(path);
  EXPECT_EQ(config->paneCount, 3);
  EXPECT_EQ(config->names, (std::vector<std::u16string>{u"VOL"}));
  // A negative count gives zero panes, but the read still succeeds.
  writeRaw(-4, {});
  EXPECT_EQ(readPaneConfig(path)->paneCount, 0);
}

}  // namespace
}  // namespace ostrel
