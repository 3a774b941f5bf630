// The sector list over the K-line chart's sector panel: its rows follow the shown stock
// (rebuilt only when the stock changes) and a double click on a row asks the frame to show
// that block (notification kShowBlock with the block id).
#include <gtest/gtest.h>

#include <QTest>
#include <tuple>
#include <vector>

#include "app/SectorListWidget.h"
#include "support/QtTestApp.h"

namespace ostrel {
namespace {

constexpr StockId kFirst = makeStockId(Market::SH, 0x600000);
constexpr StockId kSecond = makeStockId(Market::SZ, 0x000001);
constexpr Rect kPlace{620, 400, 900, 600};

const std::vector<SectorEntry> kFirstSectors = {{0x010001, "银行 浦发", "15"}, {0x020003, "上海 本地", "60"}};
const std::vector<SectorEntry> kSecondSectors = {{0x010002, "银行 平安", "15"}};

struct RecordingFrame : FrameSink {
  void notifyFrame(int code, std::uint32_t first, std::uint32_t second) override { told.emplace_back(code, first, second); }
  std::vector<std::tuple<int, std::uint32_t, std::uint32_t>> told;
};

QStringList blockTexts(const SectorListWidget& list) {
  QStringList texts;
  for (int i = 0; i < list.topLevelItemCount(); ++i) texts << list.topLevelItem(i)->text(0);
  return texts;
}

TEST(SectorListWidgetTest, RowsFollowTheShownStockAndADoubleClickShowsTheBlock) {
  ensureTestApp();
  QWidget chart;
  chart.resize(900, 600);
  auto* list = new SectorListWidget(&chart);
  RecordingFrame frame;
  list->setFrameSink(&frame);
  chart.show();

  list->showFor(kFirst, kPlace, kFirstSectors);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(blockTexts(*list), (QStringList{QString::fromUtf8("银行 浦发"), QString::fromUtf8("上海 本地")}));
  list->showFor(kFirst, kPlace, kSecondSectors);  // a repaint of the same stock keeps the rows
  EXPECT_EQ(list->topLevelItemCount(), 2);

  list->showFor(kSecond, kPlace, kSecondSectors);
  EXPECT_EQ(blockTexts(*list), QStringList{QString::fromUtf8("银行 平安")});
  EXPECT_EQ(list->listedStock(), static_cast<std::int64_t>(kSecond));

  // A double click on a row: the frame shows that block.
  QTreeWidgetItem* row = list->topLevelItem(0);
  const QRect at = list->visualItemRect(row);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
  ASSERT_EQ(frame.told.size(), 1u);
  EXPECT_EQ(frame.told[0], std::make_tuple(notification::kShowBlock, 0x010002u, 0u));

  // Hidden, the list forgets its stock: shown again it rebuilds its rows.
  list->hideList();
  EXPECT_FALSE(list->isVisible());
  list->showFor(kSecond, kPlace, kFirstSectors);
  EXPECT_EQ(list->topLevelItemCount(), 2);
}

}  // namespace
}  // namespace ostrel
