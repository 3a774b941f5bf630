// The status bar's market summary: texts and colours of the four indices and the counts,
// and the status bar showing them beside the state of the quote connection.
#include <QLabel>
#include <gtest/gtest.h>

#include "app/FrameStatusBar.h"
#include "app/IndexStatusText.h"
#include "platform/TextCodec.h"
#include "support/QtTestApp.h"

namespace ostrel {
namespace {

IndexStatus sample() {
  IndexStatus s;
  s.rising = 812;
  s.falling = 1034;
  s.unchanged = 97;
  // Names in GBK, as the reply carries them.
  s.indexes[0] = {utf8ToGbk("上证指数"), 2000.0f, 2010.5f, 123456789012.0f};
  s.indexes[1] = {utf8ToGbk("深证成指"), 8000.0f, 7960.0f, 98765432.0f};
  s.indexes[2] = {utf8ToGbk("沪深300"), 3000.0f, 3000.0f, 0.0f};
  s.indexes[3] = {utf8ToGbk("创业板指"), 0.0f, 1500.0f, 250000000.0f};  // no previous close
  return s;
}

// Each index gives five pieces (name, price, change, change percent, amount), so four indices make
// 20 pieces, and the rising, falling and unchanged counts follow as pieces 20, 21 and 22, for 23
// in all.
TEST(IndexStatusText, TextsAndColoursOfEachIndexThenTheCounts) {
  const std::vector<StatusPiece> pieces = indexStatusPieces(sample());
  ASSERT_EQ(pieces.size(), 4u * 5 + 3);
  struct Row {
    std::vector<std::string> texts;
    std::uint32_t colour;
  };
  // Traced from sample(): 2010.5 - 2000 = 10.50, and 10.5 / 2000 = 0.525% shows as 0.53%.
  // 123456789012 / 1e8 shows as 1234.57亿. The fourth index has a previous close of 0, so its
  // change is the whole 1500.00 and its percent shows as 0.00%.
  const Row rows[] = {
      {{"上证指数", "2010.50", "10.50", "0.53%", "1234.57亿"}, kStatusRise},
      {{"深证成指", "7960.00", "-40.00", "-0.50%", "0.99亿"}, kStatusFall},
      {{"沪深300", "3000.00", "0.00", "0.00%", "0亿"}, kStatusRise},  // no change counts as up
      {{"创业板指", "1500.00", "1500.00", "0.00%", "2.50亿"}, kStatusRise},
  };
  // Only the name piece of each index keeps the neutral colour; the other four pieces take the
  // rise or fall colour of that index.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(pieces[i * 5].text, rows[i].texts[0]);
    EXPECT_EQ(pieces[i * 5].rgb, kStatusNeutral);
    for (std::size_t k = 1; k < 5; ++k) {
      EXPECT_EQ(pieces[i * 5 + k].text, rows[i].texts[k]) << i << " " << k;
      EXPECT_EQ(pieces[i * 5 + k].rgb, rows[i].colour) << i << " " << k;
    }
  }
  EXPECT_EQ(pieces[20].text, "涨：812 ");
  EXPECT_EQ(pieces[20].rgb, 0xFF0000u);
  EXPECT_EQ(pieces[21].text, "跌：1034 ");
  EXPECT_EQ(pieces[21].rgb, 0x008000u);
  EXPECT_TRUE(pieces[21].bold);
  EXPECT_EQ(pieces[22].text, "平：97 ");
  EXPECT_FALSE(pieces[22].bold);
}

// Before any link state is shown, the link label already reads as connecting. The summary label
// holds HTML, so a falling value appears wrapped in its #008000 colour.
TEST(IndexStatusText, TheStatusBarShowsTheSummaryAndTheConnectionState) {
  ensureTestApp();
  FrameStatusBar bar;
  EXPECT_EQ(bar.link().text().toStdString(), "行情：正在连接");
  bar.showIndexStatus(sample());
  const std::string html = bar.summary().text().toStdString();
  EXPECT_NE(html.find("上证指数"), std::string::npos);
  EXPECT_NE(html.find("#008000\">-40.00"), std::string::npos);
  EXPECT_NE(html.find("跌：1034"), std::string::npos);
  for (LinkState state : {LinkState::Connected, LinkState::Reconnecting, LinkState::Offline}) {
    bar.showLinkState(state);
    EXPECT_EQ(bar.link().text().toStdString(), linkStateText(state));
  }
}

}  // namespace
}  // namespace ostrel
