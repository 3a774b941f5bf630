/*
 * Fetches the web heartbeat and stores the server time from its first '|'-separated field as the
 * service time. The first reply falling from 09:21 to 09:29 Beijing time also asks for a code-list
 * reload, once per Heartbeat object.
 */
#include "net/Heartbeat.h"

#include <charconv>
#include <string>

#include "net/WebPaths.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

// UTC+8 in seconds.
constexpr std::int64_t kBeijingOffset = 28800;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kReloadFrom = 921;  // hour * 100 + minute
constexpr int kReloadTo = 929;

}  // namespace

// Only the text before the first '|' counts; after trimming spaces and tabs it must be entirely a
// number, so "  42 |1" gives 42 and "4a|1" gives nothing.
std::optional<std::int64_t> parseHeartbeatReply(std::string_view reply) {
  const std::size_t bar = reply.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  std::string_view first = reply.substr(0, bar);
  while (!first.empty() && (first.front() == ' ' || first.front() == '\t')) first.remove_prefix(1);
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.remove_suffix(1);
  std::int64_t time = 0;
  const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), time);
  if (first.empty() || ec != std::errc{} || end != first.data() + first.size()) return std::nullopt;
  return time;
}

// Example: 5160 is 01:26 UTC; adding 28800 gives 33960, which is 09:26, so hhmm is 926 and the
// result is true.
bool inCodeListReloadWindow(std::int64_t serverTime) {
  // Reduced to one day before the offset is added: a server may send any 64-bit time.
  std::int64_t secondOfDay = (serverTime % kSecondsPerDay + kBeijingOffset) % kSecondsPerDay;
  // A negative time leaves a negative remainder: -86399 gives -57599 here, and adding one day
  // gives 28801.
  if (secondOfDay < 0) secondOfDay += kSecondsPerDay;
  const int hhmm = static_cast<int>(secondOfDay / 3600 * 100 + secondOfDay % 3600 / 60);
  return hhmm >= kReloadFrom && hhmm <= kReloadTo;
}

Heartbeat::Result Heartbeat::run(HttpClient& client, std::string_view baseUrl) {
  Result result;
  ByteBuffer body;
  if (!client.httpDownload(webAddress(baseUrl, WebPage::Heartbeat), body)) return result;
  const auto time = parseHeartbeatReply(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  if (!time) return result;
  setServiceNow(*time);
  result.updated = true;
  // codeListReloaded_ latches, so later heartbeats in the window do not ask again.
  if (!codeListReloaded_ && inCodeListReloadWindow(*time)) {
    codeListReloaded_ = true;
    result.reloadCodeList = true;
  }
  return result;
}

}  // namespace ostrel
