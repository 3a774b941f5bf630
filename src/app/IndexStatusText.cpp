/*
 * Turns an IndexStatus into coloured text pieces in display order: five pieces per index (name,
 * price, change, percent, amount) and then the rising, falling and unchanged counts, of which only
 * the falling count is bold.
 */
#include "app/IndexStatusText.h"

#include <cstdio>

#include "market/Format.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// Amounts are divided by this to show them in 亿 (100 million).
constexpr double kYuanPerYi = 100000000.0;

std::string twoDecimals(double value, const char* suffix = "") {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%s", value, suffix);
  return text;
}

std::string count(const char* format, int value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::vector<StatusPiece> indexStatusPieces(const IndexStatus& status) {
  std::vector<StatusPiece> pieces;
  for (const IndexStatusEntry& index : status.indexes) {
    // Worked in double; a change of exactly zero takes the rise colour.
    const double change = static_cast<double>(index.current) - index.previousClose;
    const std::uint32_t colour = change >= 0 ? kStatusRise : kStatusFall;
    // Without a previous close there is no percent to show (a division by zero otherwise).
    const double percent = index.previousClose != 0.0f ? change * 100.0 / index.previousClose : 0.0;
    // Names are converted from GBK to UTF-8; the name always takes the neutral colour.
    pieces.push_back({gbkToUtf8(index.name), kStatusNeutral, false});
    pieces.push_back({twoDecimals(index.current), colour, false});
    pieces.push_back({twoDecimals(change), colour, false});
    pieces.push_back({twoDecimals(percent, "%"), colour, false});
    pieces.push_back({formatQuantity(index.amount / kYuanPerYi) + "亿", colour, false});
  }
  // Each count's text keeps a trailing space after the number.
  pieces.push_back({count("涨：%d ", status.rising), kStatusRise, false});
  pieces.push_back({count("跌：%d ", status.falling), kStatusFall, true});
  pieces.push_back({count("平：%d ", status.unchanged), kStatusNeutral, false});
  return pieces;
}

}  // namespace ostrel
