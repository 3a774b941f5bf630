/*
 * Paints the two cursor overlays of the intraday chart. The first is a framed box at the cell's
 * left edge listing the cursor minute's time, price, average, change, percentage, volume and
 * amount. The second is an XOR cross-hair through that minute, with a price box right of the price
 * area and a time box on the time axis. Both read only the model's cursor, pointer, selection,
 * layout and minute paths.
 */
#include <cstdio>

#include "market/MarketTime.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/intraday/IntradayRenderers.h"

namespace ostrel {
namespace {

constexpr Color kLabelBoxFill{0, 0, 128};
constexpr int kPriceBoxHalfHeight = 9;
constexpr int kTimeBoxHalfWidth = 20;
// A rectangle 69 pixels wide and 282 high. Its caption rows start 4 pixels down and step 40
// pixels, so the seventh caption sits 244 pixels down.
constexpr Rect kInfoBox{1, 0, 1 + 69, 0 + 282};  // relative to the cell
constexpr int kInfoCaptionX = 3;
constexpr int kInfoValueInset = 3;
constexpr int kInfoRows = 7;
constexpr int kInfoRowStep = 40;
constexpr int kInfoFirstCaption = 4;
constexpr int kInfoValueBelow = 20;
constexpr const char* kInfoCaptions[kInfoRows] = {"时间", "价格", "均价", "涨跌", "涨幅", "量(手)", "额(千元)"};

void labelBox(Canvas& canvas, Rect box, const std::string& text) {
  const ChartPalette& palette = chartPalette();
  canvas.fillRect(box, kLabelBoxFill);
  canvas.frameRect(box, palette.frame);
  canvas.drawText(box, text, kChartBoxFont, palette.text, {HAlign::Center, VAlign::Center});
}

// Above the reference uses rise, below uses fallText, and equal uses levelText.
Color against(double value, double reference) {
  const ChartPalette& palette = chartPalette();
  return value > reference ? palette.rise : value < reference ? palette.fallText : palette.levelText;
}

}  // namespace

void drawIntradayInfoBox(Canvas& canvas, const IntradayModel& model) {
  const int i = model.cursorMinute;
  const auto& minutes = model.day().minutes;
  // With no cursor minute, nothing is drawn.
  if (i < 0 || i >= static_cast<int>(minutes.size())) return;
  const ChartPalette& palette = chartPalette();
  const MinuteRecord& m = minutes[i];
  const Rect cell = model.cell();
  const Rect box{cell.left + kInfoBox.left, cell.top + kInfoBox.top, cell.left + kInfoBox.right, cell.top + kInfoBox.bottom};
  canvas.fillRect(box, palette.background);
  canvas.frameRect(box, palette.frame);
  // The price rows are coloured against the range's close and measured from it.
  const double close = model.range().close;
  const double price = m.price;
  char text[kInfoRows][32];
  Color colours[kInfoRows];
  std::tm tm = marketTime(m.time);
  std::snprintf(text[0], 32, "%02d:%02d", tm.tm_hour, tm.tm_min);
  colours[0] = model.labels().fromQuote;
  std::snprintf(text[1], 32, "%.2f", price);
  colours[1] = against(price, close);
  std::snprintf(text[2], 32, "%.2f", static_cast<double>(m.average));
  colours[2] = against(m.average, close);
  std::snprintf(text[3], 32, "%.2f", price - close);
  colours[3] = against(price, close);
  // A close of 0 or less shows 0.00%. With a price of 10.50 and a close of 10.00, the result is
  // 5.00%.
  std::snprintf(text[4], 32, "%.2f%%", close > 0 ? (price - close) * 100 / close : 0.0);
  colours[4] = against(price, close);
  std::snprintf(text[5], 32, "%.0f", static_cast<double>(m.volumeOfMinute));
  colours[5] = palette.text;
  // The amount is shown in thousands: 12345 gives 12.35.
  std::snprintf(text[6], 32, "%.2f", m.amountOfMinute / 1000.0);
  colours[6] = palette.text;
  for (int row = 0; row < kInfoRows; ++row) {
    int y = box.top + kInfoFirstCaption + row * kInfoRowStep;
    canvas.drawText(Point{box.left + kInfoCaptionX, y}, kInfoCaptions[row], kChartLargeFont, palette.text);
    Rect value{box.left, y + kInfoValueBelow, box.right - kInfoValueInset, y + kInfoValueBelow + kChartLargeFont.height};
    canvas.drawText(value, text[row], kChartValueFont, colours[row], {HAlign::Right, VAlign::Top});
  }
}

void drawIntradayCrossHair(Canvas& canvas, const IntradayModel& model) {
  const int cursor = model.cursorMinute;
  const auto& xs = model.paths().minuteX;
  // The cross-hair needs to be on and the cursor within the laid-out minute positions.
  if (!model.crossHairOn || cursor < 0 || cursor >= static_cast<int>(xs.size())) return;
  const ChartPalette& palette = chartPalette();
  const IntradayLayout& l = model.layout();
  const MinuteRecord& m = model.day().minutes[cursor];
  const int x = xs[cursor];
  // A price under 0.0001 counts as no trade, so the line and label fall back to the close.
  int y = model.priceY(m.price < 0.0001 ? model.range().close : m.price);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", m.price < 0.0001 ? model.range().close : static_cast<double>(m.price));
  // A pointer inside the price area moves the horizontal line to it and labels it with the price
  // at that height.
  if (model.pointer.x >= 0 && l.price.contains(model.pointer)) {
    y = model.pointer.y;
    std::snprintf(text, sizeof text, "%.2f", model.priceAt(y));
  }
  {
    // The saver restores the draw op after the XOR block, so the label boxes draw normally.
    CanvasStateSaver saver(canvas);
    canvas.setDrawOp(DrawOp::Xor);
    const Pen pen{palette.crossHair};
    // The cursor is skipped among the selection, because drawing its line twice under XOR would
    // cancel it out.
    for (int i : model.selection)
      if (i != cursor && i >= 0 && i < static_cast<int>(xs.size()))
        canvas.drawLine({xs[i], l.price.top}, {xs[i], l.volume.bottom - 1}, pen);
    canvas.drawLine({x, l.price.top}, {x, l.volume.bottom - 1}, pen);
    canvas.drawLine({l.price.left, y}, {l.price.right - 1, y}, pen);
  }
  // The price box ends just left of the side column, or at the cell's right edge when there is
  // none.
  const int labelRight = (l.side.isEmpty() ? model.cell().right : l.side.left) - 1;
  labelBox(canvas, {l.price.right + 1, y - kPriceBoxHalfHeight, labelRight, y + kPriceBoxHalfHeight}, text);
  std::tm tm = marketTime(m.time);
  std::snprintf(text, sizeof text, "%02d:%02d", tm.tm_hour, tm.tm_min);
  // The time box is 40 pixels wide and centred on the cursor's x.
  labelBox(canvas, {x - kTimeBoxHalfWidth, l.timeAxis.top + 1, x + kTimeBoxHalfWidth, l.timeAxis.top + 19}, text);
}

}  // namespace ostrel
