#pragma once
// The commands print CSV: a field is quoted when it holds a separator, a quote or a line end.
#include <string>

namespace ostrel::cli {

std::string csvField(const std::string& text);

}  // namespace ostrel::cli
