/*
 * Paints the big-order (单) panel. It shows two pie sections with each order class's share of buy
 * and of sell volume, a table of buy and sell amounts in units of ten thousand yuan, and a bar per
 * class for the net of buy minus sell volume. orderSharePercents turns the four volumes into whole
 * percents, and drawSection draws one pie with its legend. drawBigOrderPanel places every part at
 * fixed pixel offsets below area.top.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "market/CapitalFlow.h"
#include "market/Format.h"
#include "views/common/CapitalFlowCharts.h"
#include "views/common/ChartPalette.h"

namespace ostrel {
namespace {

constexpr Font kPanelTitleFont{FontFace::Song, 16, kFontWeightNormal};
constexpr Font kPanelFigureFont{FontFace::System, 16, kFontWeightBold};
constexpr Color kPercentColour{255, 255, 0};
// Indexed [side][class], with the same side values drawSection uses to index kSections.
constexpr Color kClassColours[2][kOrderClasses] = {
    {{255, 112, 112}, {218, 0, 0}, {140, 0, 0}, {89, 2, 2}},  // buy: 特大 大单 中单 小单
    {{0, 250, 112}, {2, 183, 83}, {0, 95, 42}, {0, 48, 21}},  // sell
};
constexpr int kPieWidth = 100;
constexpr int kLegendSquare = 12;
constexpr int kLegendX = 108;
constexpr int kLegendRowStep = 24;
constexpr int kTableRowStep = 20;
constexpr int kLongestNetBar = 124;
constexpr double kTenThousand = 10000;

// One side's pie and legend; top is the section's title row.
struct SectionRows {
  const char* title;
  int titleY, lineY, pieTop, pieBottom, legendY;
};
// Offsets are measured from area.top. The sell section begins just below the line drawn at 121.
constexpr SectionRows kSections[2] = {
    {"已成交委托买单成交量分析", 3, 25, 27, 113, 29},
    {"已成交委托卖单成交量分析", 125, 145, 147, 233, 149},
};
constexpr int kSellSectionLine = 121;
constexpr int kAmountLine = 241, kAmountHeading = 243, kAmountHeadingLine = 261, kAmountRows = 263;
constexpr int kNetLine = 341, kNetRows = 343;
constexpr int kInflowHeadingX = 100, kOutflowHeadingX = 200;
constexpr int kFigureRight = 142;  // buy amounts and net volumes end here
constexpr int kSquareLeft = 150;
constexpr const char* kNetCaptions[kOrderClasses] = {"净特大(手)", "净大单(手)", "净中单(手)", "净小单(手)"};

// Right-aligns the text in a 200-pixel box that ends at right.
void rightText(Canvas& canvas, int right, int top, const std::string& text, const Font& font, Color colour) {
  canvas.drawText(Rect{right - 200, top, right, top + font.height}, text, font, colour, {HAlign::Right, VAlign::Top});
}

void hline(Canvas& canvas, Rect area, int y) {
  canvas.drawLine({area.left, y}, {area.right - 1, y}, Pen{chartPalette().frame});
}

void drawSection(Canvas& canvas, Rect area, int x0, const OrderSizeStats& stats, TradeSide side) {
  const ChartPalette& palette = chartPalette();
  const SectionRows& rows = kSections[side];
  const int t = area.top;
  canvas.drawText(Point{x0 + 2, t + rows.titleY}, rows.title, kPanelTitleFont, palette.text);
  hline(canvas, area, t + rows.lineY);
  std::array<float, 4> volumes{};
  for (int c = 0; c < kOrderClasses; ++c) volumes[c] = stats.sides[side][c].volume;
  std::array<int, 4> percents = orderSharePercents(volumes);
  Rect box{x0, t + rows.pieTop, x0 + kPieWidth, t + rows.pieBottom};
  // The pie is the largest centred square: a 100 by 86 box gives diameter 86, inset 7 px left and
  // right and 0 px at the top.
  int diameter = std::min(box.width(), box.height());
  Rect pie{box.left + (box.width() - diameter) / 2, box.top + (box.height() - diameter) / 2, 0, 0};
  pie.right = pie.left + diameter;
  pie.bottom = pie.top + diameter;
  double start = 0;
  for (int c = 0; c < kOrderClasses; ++c) {
    // Each percent is 3.6 degrees, so percents that sum to 100 close the circle. Zero shares are
    // skipped.
    double sweep = 3.6 * percents[c];
    if (sweep > 0) canvas.fillPie(pie, start, sweep, kClassColours[side][c]);
    start += sweep;
  }
  for (int c = 0; c < kOrderClasses; ++c) {
    int y = t + rows.legendY + c * kLegendRowStep;
    canvas.fillRect({x0 + kLegendX, y, x0 + kLegendX + kLegendSquare, y + kLegendSquare}, kClassColours[side][c]);
    int nameX = x0 + kLegendX + kLegendSquare + 4;
    canvas.drawText(Point{nameX, y - 2}, orderClassName(static_cast<OrderClass>(c)), kPanelTitleFont, palette.text);
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", percents[c]);
    // The percent starts 2 * 16 + 8 = 40 px after the class name.
    canvas.drawText(Point{nameX + 2 * kPanelTitleFont.height + 8, y - 2}, text, kPanelFigureFont, kPercentColour);
  }
}

}  // namespace

// Truncates the first classes' shares and gives the remainder to the small-order class, so the
// total is always 100. For example, volumes {1,1,1,0} give 33,33,33 and 1 for a class with no
// volume. A total of zero or below leaves all four at 0.
std::array<int, 4> orderSharePercents(const std::array<float, 4>& volumes) {
  double total = 0;
  for (float v : volumes) total += v;
  std::array<int, 4> percents{};
  if (total <= 0) return percents;
  for (int c = 0; c < kSmallOrders; ++c) percents[c] = static_cast<int>(volumes[c] / total * 100);
  percents[kSmallOrders] = 100 - percents[0] - percents[1] - percents[2];
  return percents;
}

void drawBigOrderPanel(Canvas& canvas, Rect area, const OrderSizeStats& stats) {
  const ChartPalette& palette = chartPalette();
  canvas.fillRect(area, palette.background);
  canvas.frameRect(area, palette.frame);
  const int l = area.left, t = area.top, r = area.right, x0 = l + 2;
  drawSection(canvas, area, x0, stats, kBuySide);
  hline(canvas, area, t + kSellSectionLine);
  drawSection(canvas, area, x0, stats, kSellSide);

  hline(canvas, area, t + kAmountLine);
  canvas.drawText(Point{x0, t + kAmountHeading}, "(万元)", kPanelTitleFont, palette.text);
  canvas.drawText(Point{l + kInflowHeadingX, t + kAmountHeading}, "流入", kPanelTitleFont, palette.text);
  canvas.drawText(Point{l + kOutflowHeadingX, t + kAmountHeading}, "流出", kPanelTitleFont, palette.text);
  hline(canvas, area, t + kAmountHeadingLine);
  for (int c = 0; c < kOrderClasses; ++c) {
    int y = t + kAmountRows + c * kTableRowStep;
    canvas.drawText(Point{x0, y}, orderClassName(static_cast<OrderClass>(c)), kPanelTitleFont, palette.text);
    // Amounts are divided by ten thousand to match the "(万元)" heading and shown with no decimals.
    rightText(canvas, l + kFigureRight, y, formatPrice(stats.sides[kBuySide][c].amount / kTenThousand, 0), kPanelFigureFont,
              palette.text);
    canvas.fillRect({l + kSquareLeft, y + 2, l + kSquareLeft + 10, y + 14}, kClassColours[kBuySide][c]);
    rightText(canvas, r - 26, y, formatPrice(stats.sides[kSellSide][c].amount / kTenThousand, 0), kPanelFigureFont,
              palette.text);
    canvas.fillRect({r - 18, y + 2, r - 6, y + 14}, kClassColours[kSellSide][c]);
  }

  hline(canvas, area, t + kNetLine);
  float nets[kOrderClasses];
  float largest = 0;
  for (int c = 0; c < kOrderClasses; ++c) {
    // The net is buy volume minus sell volume. It is coloured rise only when positive; zero and
    // negative use fallText.
    nets[c] = stats.sides[kBuySide][c].volume - stats.sides[kSellSide][c].volume;
    largest = std::max(largest, std::fabs(nets[c]));
  }
  // Scales bars so the largest absolute net is 124 px long. For example, nets 620 and -310 give k
  // = 5 and bars of 124 and 62 px. When all nets are 0, k is 1/124 and no bar is drawn.
  const double k = (largest > 0 ? largest : 1.0) / kLongestNetBar;
  for (int c = 0; c < kOrderClasses; ++c) {
    int y = t + kNetRows + c * kTableRowStep;
    Color colour = nets[c] > 0 ? palette.rise : palette.fallText;
    canvas.drawText(Point{x0, y}, kNetCaptions[c], kPanelTitleFont, palette.text);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", nets[c]);
    rightText(canvas, l + kFigureRight, y, text, kPanelFigureFont, colour);
    // Truncated to whole pixels; a net worth less than one pixel draws no bar.
    int length = static_cast<int>(std::fabs(nets[c]) / k);
    if (length > 0) canvas.fillRect({l + kSquareLeft, y + 2, l + kSquareLeft + length, y + 14}, colour);
  }
}

}  // namespace ostrel
