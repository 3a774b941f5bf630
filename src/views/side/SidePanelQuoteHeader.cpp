// The quote header: name, code, last price and change in the strip above the side column.
#include <cstdio>

#include "market/MarketTime.h"
#include "market/StockId.h"
#include "platform/TextCodec.h"
#include "views/side/SidePanelParts.h"

namespace ostrel {
namespace {

// The header is drawn above top at negative offsets. It reports a height of 50, while its frame
// line rises 55 pixels.
constexpr int kHeaderHeight = 50;
constexpr int kStripRise = 55;  // the frame line runs up this far above the column
constexpr Font kNameFont{FontFace::Hei, 18, kFontWeightNormal};
constexpr Font kCodeFont{FontFace::Arial, 16, kFontWeightBold};
constexpr Font kLastFont{FontFace::Arial, 22, kFontWeightBold};
constexpr Color kNameColour{255, 255, 0};
constexpr Color kCodeColour{80, 255, 255};

// The market decides the code prefix. Any market other than SH or SZ gets CN.
const char* codePattern(StockId id) {
  switch (marketOf(id)) {
    case Market::SH: return "SH.%s";
    case Market::SZ: return "SZ.%s";
    default: return "CN.%s";
  }
}

}  // namespace

int drawSidePanelQuoteHeader(Canvas& canvas, const QuoteObject& quote, int left, int top, int width, Color label) {
  using namespace side;
  const QuoteSnapshot& s = quote.snapshot;
  canvas.drawLine({left, top}, {left, top - kStripRise}, Pen{chartPalette().frame});
  textAt(canvas, left + 20, top - 52, gbkToUtf8(quote.info.name), kNameFont, kNameColour);
  char code[32];
  std::snprintf(code, sizeof code, codePattern(quote.info.id), codeText(quote.info.id).c_str());
  textAt(canvas, left + 2 * width / 3, top - 54, code, kCodeFont, kCodeColour);
  const std::string last = format("%.2f", s.last);
  textAt(canvas, left + 20, top - 26, last, kLastFont, colourAgainst(s.last, s.previousClose, label));
  const int changeX = left + 3 * width / 4 - 1;
  // For figures taken from the quote table, the market date is shown right after the last price.
  // It is drawn only if it ends before the change column, so it never overlaps the change text.
  if (quote.fromQuoteTable) {
    // Last known values, not today's: the market date they are of, where it fits.
    const std::tm day = marketTime(s.time);
    char date[8];
    std::snprintf(date, sizeof date, "%02d-%02d", day.tm_mon + 1, day.tm_mday);
    // The date's x position follows the measured width of the last-price text, plus a 4-pixel gap.
    const int dateX = left + 20 + canvas.measureText(last, kLastFont).width + 4;
    if (dateX + canvas.measureText(date, kSystem14).width < changeX)
      textAt(canvas, dateX, top - 17, date, kSystem14, chartPalette().staleText);
  }

  const double change = static_cast<double>(s.last) - s.previousClose;
  const Color colour = colourBySign(change, label);
  const int x = changeX;
  // Only a positive change gets a plus sign; zero and negative changes print as they are.
  const char* changePattern = change > 0 ? "+%.2f" : "%.2f";
  // Without a last price, the change reads "0.00". The percent reads "0.00%" too, because priced
  // is false and the negative change selects the unsigned pattern.
  std::string changeText = s.last > kPriceEpsilon ? format(changePattern, change) : "0.00";
  textAt(canvas, x, top - 32, changeText, kSystem14, colour);
  const bool priced = s.previousClose > kPriceEpsilon && s.last > kPriceEpsilon;
  const double percent = priced ? change * 100.0 / s.previousClose : 0.0;
  textAt(canvas, x, top - 17, format(change > 0 ? "+%.2f%%" : "%.2f%%", percent), kSystem14, colour);
  // The fixed height is returned whether or not the date was drawn.
  return kHeaderHeight;
}

}  // namespace ostrel
