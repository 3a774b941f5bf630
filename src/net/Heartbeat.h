#pragma once
// The web heartbeat of the main window: keeps serviceNow at the server's time and, once per
// main window, asks for the code list to be reloaded shortly before the market opens.
#include <cstdint>
#include <optional>
#include <string_view>

#include "net/HttpClient.h"

namespace ostrel {

inline constexpr int kHeartbeatTicks = 1080;  // of the main window's 500 ms tick: 9 minutes

// The server time of a reply "time|flag": nothing with fewer than two fields or a first
// field that is not a decimal number.
std::optional<std::int64_t> parseHeartbeatReply(std::string_view reply);

// True when the time, as Beijing time, lies from 09:21 to 09:29 inclusive.
bool inCodeListReloadWindow(std::int64_t serverTime);

class Heartbeat {
 public:
  struct Result {
    bool updated = false;         // serviceNow took the server's time
    bool reloadCodeList = false;  // reload and update the code list now
  };

  // One heartbeat: fetch, and on a readable reply set serviceNow. A failure changes
  // nothing.
  Result run(HttpClient& client, std::string_view baseUrl);

 private:
  bool codeListReloaded_ = false;
};

}  // namespace ostrel
