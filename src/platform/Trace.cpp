/*
 * Writes diagnostic text to stderr only when OSTREL_TRACE is exactly "1"; tracef formats into a
 * fixed buffer and passes the result to trace, whose mutex keeps writes from interleaving.
 */
#include "platform/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ostrel {
namespace {
std::mutex traceMutex;
}

bool traceEnabled() {
  // Read once per process, so a later change to the environment has no effect.
  static const bool enabled = [] {
    const char* value = std::getenv("OSTREL_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

void trace(std::string_view text) {
  if (!traceEnabled()) return;
  std::lock_guard lock(traceMutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void tracef(const char* format, ...) {
  if (!traceEnabled()) return;
  char buffer[2048];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  // n is the untruncated length, so formatted text longer than 2047 bytes is cut at the buffer's
  // end.
  trace(std::string_view(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1)));
}

}  // namespace ostrel
