/*
 * Holds the session's shared values for any thread: the clock and port as atomics, and the three
 * texts behind one mutex. Each text starts from its built-in default.
 */
#include "platform/SessionValues.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace ostrel {
namespace {

std::int64_t startClock() {
  std::time_t now = std::time(nullptr);
  // time() reports failure as -1, and the clock then starts at 0.
  return now == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(now);
}

std::atomic<std::int64_t> clockValue{startClock()};
std::atomic<std::uint16_t> portValue{defaults::kQuoteServerPort};

struct Texts {
  std::mutex mutex;
  std::string host = defaults::kQuoteServerHost;
  std::string webBase = defaults::kWebBaseUrl;
  std::string user = defaults::kDefaultUserName;
};
// Kept in a function-local static so the texts exist on first use, whatever order globals are
// initialised in.
Texts& texts() {
  static Texts t;
  return t;
}

// One pointer-to-member pair serves all three texts; readers get a copy taken under the lock.
std::string read(std::string Texts::*field) {
  std::lock_guard lock(texts().mutex);
  return texts().*field;
}
void write(std::string Texts::*field, const std::string& value) {
  std::lock_guard lock(texts().mutex);
  texts().*field = value;
}

}  // namespace

std::int64_t serviceNow() { return clockValue.load(); }
void setServiceNow(std::int64_t unixSeconds) { clockValue.store(unixSeconds); }
std::string quoteServerHost() { return read(&Texts::host); }
void setQuoteServerHost(const std::string& host) { write(&Texts::host, host); }
std::uint16_t quoteServerPort() { return portValue.load(); }
void setQuoteServerPort(std::uint16_t port) { portValue.store(port); }
std::string webBaseUrl() { return read(&Texts::webBase); }
void setWebBaseUrl(const std::string& url) { write(&Texts::webBase, url); }
std::string userName() { return read(&Texts::user); }
void setUserName(const std::string& name) { write(&Texts::user, name); }

}  // namespace ostrel
