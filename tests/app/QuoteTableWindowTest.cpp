// The quote table page and the keyboard wizard of the main frame offscreen, against
// the demo market on loopback: Esc shows the table, whose snapshot arrives through the
// store; header clicks sort and reverse; typed digits open the wizard, Enter opens the
// stock in the chart.
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <cstdlib>

#include "ClientTest.h"
#include "app/KLineWidget.h"
#include "app/KeyboardWizardWindow.h"
#include "app/QuoteTableWidget.h"

namespace ostrel {
namespace {

constexpr int kArrivalMs = 15000;

class QuoteTableWindowTest : public ClientTest {
 protected:
  QPoint headerPoint(const QuoteTableModel& model, int column) {
    for (const ColumnPlace& place : model.columns())
      if (place.column == column) return {place.header.left + 3, place.header.top + 3};
    return {};
  }
  std::vector<std::string> changeTexts(QuoteTableWidget& table) {
    std::vector<std::string> texts;
    QuoteTableView& view = table.view();
    for (int row = 0; row < view.model().rowCount(); ++row)
      if (const QuoteCells* cells = view.model().formattedCells(row)) texts.push_back((*cells)[kColumnChangePercent].text);
    return texts;
  }
};

TEST_F(QuoteTableWindowTest, EscShowsTheTableHeadersSortAndTheWizardOpensAStockInTheChart) {
  ASSERT_TRUE(startUp(server_->port()));
  MainFrame& window = openWindow();
  ContentPanel& content = window.content();
  window.runCommand(cmd::kKLine);
  KLineWidget& chart = content.chart();
  QuoteTableWidget& table = content.quoteTable();
  const QuoteTableModel& model = table.view().model();

  QTest::keyClick(&chart, Qt::Key_Escape);
  ASSERT_EQ(content.currentPage(), kQuotePage);
  // Nothing was stored at login: the rows come with the snapshot the page asked for.
  QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() > 0, kArrivalMs);
  for (StockId id : model.rowIds()) EXPECT_TRUE(categoryShows(kCategoryShanghaiA, id)) << codeText(id);
  // The tab of all A shares.
  QTest::mouseClick(&table.tabs(), Qt::LeftButton, {}, table.tabs().tabRect(kCategoryAllA).center());
  EXPECT_EQ(model.category.value, kCategoryAllA);
  table.repaint();

  QTest::mouseClick(&table, Qt::LeftButton, {}, headerPoint(model, kColumnChangePercent));
  EXPECT_EQ(model.sortColumn, kColumnChangePercent);
  EXPECT_TRUE(model.descending);
  std::vector<std::string> down = changeTexts(table);
  QTest::mouseClick(&table, Qt::LeftButton, {}, headerPoint(model, kColumnChangePercent));
  EXPECT_FALSE(model.descending);
  std::vector<std::string> up = changeTexts(table);
  ASSERT_GT(up.size(), 1u);
  std::reverse(down.begin(), down.end());
  EXPECT_EQ(up, down);
  EXPECT_LE(std::stod(up.front()), std::stod(up.back()));

  // Typing a code opens the wizard in the bottom-right corner with the stock first.
  const std::string code = codeText(stock_);
  QTest::keyClicks(&table, QString::fromStdString(code));
  KeyboardWizardWindow& wizard = content.wizard();
  ASSERT_TRUE(wizard.isVisible());
  EXPECT_EQ(wizard.edit().text().toStdString(), code);
  EXPECT_EQ(wizard.geometry().bottomRight(), content.rect().bottomRight());
  ASSERT_FALSE(wizard.wizard().matches().empty());
  EXPECT_EQ(wizard.wizard().matches().front()->data, stock_);
  window.repaint();
  // A picture of the page with the wizard open, for a person to look at.
  if (const char* dir = std::getenv("OSTREL_SCREENSHOT_DIR")) window.grab().save(QString(dir) + "/quote-table.png");

  QTest::keyClick(&wizard, Qt::Key_Return);
  EXPECT_FALSE(wizard.isVisible());
  EXPECT_EQ(content.currentPage(), kKLinePage);
  EXPECT_EQ(MarketDataStore::instance()->currentId(), stock_);
  EXPECT_EQ(chart.view().model().stock(), stock_);

  // Quick command 612 from the wizard: the ChiNext board ranked by change.
  QTest::keyClicks(&chart, "612");
  QTest::keyClick(&wizard, Qt::Key_Return);
  EXPECT_EQ(content.currentPage(), kQuotePage);
  EXPECT_EQ(model.category.value, kCategoryChiNext);
  EXPECT_EQ(model.sortColumn, kColumnChangePercent);
  EXPECT_TRUE(model.descending);
}

}  // namespace
}  // namespace ostrel
