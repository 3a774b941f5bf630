#pragma once
// Diagnostic traces. Silent unless the environment sets OSTREL_TRACE=1, then written to
// stderr. Never pass a password or encoded credentials.
#include <string_view>

namespace ostrel {

bool traceEnabled();
void trace(std::string_view text);
// printf-style form for the many traces that carry a value or two.
void tracef(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ostrel
