#pragma once
// What the side panels share among themselves: their fonts and colours, the common frame,
// text placement and one entry point per panel. The views reach the panels through
// SidePanel.h only.
#include <string>
#include <string_view>

#include "views/common/ChartPalette.h"
#include "views/side/SidePanel.h"

namespace ostrel::side {

inline constexpr Font kSong12{FontFace::Song, 12, kFontWeightNormal};
inline constexpr Font kSong14{FontFace::Song, 14, kFontWeightNormal};
inline constexpr Font kSong16{FontFace::Song, 16, kFontWeightNormal};
inline constexpr Font kSystem13Bold{FontFace::System, 13, kFontWeightBold};
inline constexpr Font kSystem14{FontFace::System, 14, kFontWeightNormal};
inline constexpr Font kSystem16Bold{FontFace::System, 16, kFontWeightBold};

inline constexpr Color kCaptionText{230, 230, 230};  // captions and finance figures
inline constexpr Color kLevelVolume{192, 192, 0};    // volumes of the bid/ask levels, 总量
inline constexpr Color kTableVolume{200, 200, 0};    // volumes of the tick and price lists
inline constexpr Color kBigTradeVolume{192, 0, 192}; // a tick of kBigTradeLots or more
inline constexpr Color kIndexTickVolume{250, 250, 0};
inline constexpr Color kWhite{255, 255, 255};

inline constexpr double kPriceEpsilon = 0.0001;  // prices and sums count only above this

// The rise colour above reference, fallText below, label when equal.
Color colourAgainst(double value, double reference, Color label);
// The same by the sign of a difference.
inline Color colourBySign(double difference, Color label) { return colourAgainst(difference, 0.0, label); }

// printf of one or more numbers into a string.
std::string format(const char* pattern, double value);
std::string format(const char* pattern, double a, double b, double c);
std::string formatInt(const char* pattern, long long value);

// Text with its top-left corner at (x, y), or its right edge at x.
void textAt(Canvas& canvas, int x, int y, std::string_view text, const Font& font, Color color);
void textRightAt(Canvas& canvas, int right, int y, std::string_view text, const Font& font, Color color);

// Date of a bar as "%Y-%m-%d" followed by the weekday name, in market-local time.
std::string dateWithWeekday(std::int64_t time);
// "%H:%M" of a tick or minute in market-local time.
std::string clockText(std::int64_t time);

// What setSideData works out, each next to the panel that draws it.
// 外盘 and 内盘: each tick's volume goes to the side of the last price move, starting on the
// buy side.
TradeSides tradeSides(const std::vector<TickRecord>& ticks);
// The tick panel's rows, one per tick.
std::vector<TickRow> tickRows(const std::vector<TickRecord>& ticks);
// pricedOnly leaves out minutes whose price is not above 0.
std::vector<PriceVolume> priceVolumes(const std::vector<MinuteRecord>& minutes, bool pricedOnly);

// The rows of the tick list (笔) and of the price list (价) below a quote panel of height h.
int tickListRows(Rect column, int h);
int priceListRows(Rect column, int h);

// Fills and frames the column.
void fillColumn(Canvas& canvas, Rect column);
// Fills and frames the column, draws the quote panel and the line below it; returns the
// quote panel's height h (the panel's own rows start at column top + h + 1).
int drawCommonFrame(Canvas& canvas, Rect column, const SideSnapshot& side);
// Fills and frames the column and draws the quote header alone (chip and big-order panels).
void drawHeaderFrame(Canvas& canvas, Rect column, const SideSnapshot& side);

int drawIndexQuote(Canvas& canvas, const SideSnapshot& side, int left, int top, int width);
int drawStockQuote(Canvas& canvas, const SideSnapshot& side, int left, int top, int width);

void drawFinancePanel(Canvas& canvas, Rect column, const SideSnapshot& side);
void drawDiagnosisPanel(Canvas& canvas, Rect column, const SideSnapshot& side);
void drawTickPanel(Canvas& canvas, Rect column, const SideSnapshot& side);
void drawPricePanel(Canvas& canvas, Rect column, const SideSnapshot& side);
void drawSectorPanel(Canvas& canvas, Rect column, const SideSnapshot& side);
void drawChipPanel(Canvas& canvas, Rect column, const SideSnapshot& side);
void drawCostLayersPanel(Canvas& canvas, Rect column, const SideSnapshot& side);
void drawDayChipPanel(Canvas& canvas, Rect column, const SideSnapshot& side);

}  // namespace ostrel::side
