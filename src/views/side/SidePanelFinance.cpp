// The finance panel (财): the figures of the stock's latest report below its quote panel.
#include "market/Format.h"
#include "market/MarketTime.h"
#include "views/side/SidePanelParts.h"

namespace ostrel::side {
namespace {

constexpr int kRowStep = 20;
constexpr double kThousand = 1000.0;  // the record keeps amounts in thousands of yuan

// Finance figures in yuan with the 万 and 亿 forms.
std::string amount(double thousands, const char* zeroText = nullptr) { return formatQuantity(thousands * kThousand, zeroText); }

}  // namespace

void drawFinancePanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  const int h = drawCommonFrame(canvas, column, side);
  const QuoteObject& quote = side.data.quote;
  const bool reported = quote.finance && quote.finance->reportDate() > 0;
  const FinanceRecord f = reported ? *quote.finance : FinanceRecord{};
  auto field = [&f](std::size_t offset) { return static_cast<double>(f.floatAt(offset)); };

  struct Row {
    const char* caption;
    std::string value;
  };
  std::vector<Row> rows{{"更新时间", ""}, {"资产总额", ""}, {"负债总额", ""}, {"主营收入", ""}, {"利润总额", ""}, {"净利润", ""},
                        {"每股收益", ""}, {"每股净资产", ""}, {"净资收益率", ""}, {"股东权益比率", ""}, {"净资产收益率", ""}};
  if (reported) {
    const std::tm date = marketTime(f.reportDate());
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    const double returnOnNetAssets = field(FinanceRecord::kReturnOnNetAssets);  // percent
    rows[0].value = text;
    rows[1].value = amount(field(FinanceRecord::kTotalAssets));
    rows[2].value = amount(f.totalLiabilities(), "-");
    rows[3].value = amount(field(FinanceRecord::kMainIncome));
    rows[4].value = amount(field(FinanceRecord::kTotalProfit));
    rows[5].value = amount(field(FinanceRecord::kNetProfit));
    rows[6].value = formatPrice(field(FinanceRecord::kEarningsPerShare), 3);
    rows[7].value = formatQuantity(field(FinanceRecord::kNetAssetsPerShare));
    rows[8].value = format("%.2f%%", returnOnNetAssets);
    // The equity ratio is stored as a percentage (52.3 for 52.3 %), as the data service writes it.
    rows[9].value = formatQuantity(field(FinanceRecord::kEquityRatio)) + "%";
    rows[10].value = formatQuantity(returnOnNetAssets) + "%";
  }
  int y = column.top + h + 2;
  for (const Row& row : rows) {
    textAt(canvas, column.left + 4, y, row.caption, kSong16, kCaptionText);
    textRightAt(canvas, column.right - 2, y, reported ? row.value : "-", kSong16, kCaptionText);
    y += kRowStep;
  }
}

}  // namespace ostrel::side
