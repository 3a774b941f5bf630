#pragma once
// Number formatting shared by the views. UTF-8.
#include <string>

namespace ostrel {

// zeroText (when given) for exactly 0; "%.2f亿" above 100000000; "%.2f万" above 10000;
// else "%.0f" when the fraction is below 0.0001, otherwise "%.2f".
std::string formatQuantity(double value, const char* zeroText = nullptr);

// "%.0f", "%.1f", "%.3f" .. "%.6f" for 0, 1, 3..6 decimals; "%.2f" for anything else.
std::string formatPrice(double value, int decimals);

}  // namespace ostrel
