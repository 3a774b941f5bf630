/*
 * Formats numbers for display through snprintf into a 64-byte buffer; longer output is cut off.
 */
#include "market/Format.h"

#include <cmath>
#include <cstdio>

namespace ostrel {
namespace {

std::string printf1(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string formatQuantity(double value, const char* zeroText) {
  if (zeroText != nullptr && value == 0.0) return zeroText;
  // The comparisons are strict: exactly 100000000 falls through and shows "10000.00万", while
  // 12345.678 shows "1.23万".
  if (value > 100000000.0) return printf1("%.2f亿", value / 100000000.0);
  if (value > 10000.0) return printf1("%.2f万", value / 10000.0);
  double fraction = value - std::trunc(value);
  // 3.00002 shows "3"; 3.5 shows "3.50".
  return printf1(fraction < 0.0001 ? "%.0f" : "%.2f", value);
}

std::string formatPrice(double value, int decimals) {
  switch (decimals) {
    case 0: return printf1("%.0f", value);
    case 1: return printf1("%.1f", value);
    case 3: return printf1("%.3f", value);
    case 4: return printf1("%.4f", value);
    case 5: return printf1("%.5f", value);
    case 6: return printf1("%.6f", value);
    // 2 and any unlisted count, such as 7 or -1, use "%.2f".
    default: return printf1("%.2f", value);
  }
}

}  // namespace ostrel
