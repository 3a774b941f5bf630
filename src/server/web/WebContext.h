#pragma once
// What the web endpoints share: the service's settings, its accounts, the login
// throttle and the server's log. One context lives as long as the registry that uses it.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/Login.h"
#include "server/handlers/ServerClock.h"
#include "server/web/AccountStore.h"
#include "server/web/LoginThrottle.h"

namespace ostrel {

struct WebSettings {
  std::string dataDir;
  // The time the login and heartbeat replies carry, the same clock the quote side serves by.
  ServerClock clock = systemClock();
  // The newest client version the service offers; the client updates itself when it is
  // above its own. Defaults to the version of this tree's client, so nothing is offered.
  std::int64_t latestVersion = kProgramVersion;
  // This server's own quote server in the server list: its name and dotted IPv4 address.
  // An empty or 0.0.0.0 address is replaced by the address the request reached us at.
  std::string quoteServerName = "Ostrel行情服务器";
  std::string quoteServerAddress;
  // Further quote servers, each "name,address", listed after our own.
  std::vector<std::string> otherQuoteServers;
  LoginThrottleLimits loginLimits;
};

// One line of the server's log (a lock set by failed logins, ...), without its line break.
using ServerLog = std::function<void(const std::string&)>;

inline void logToStderr(const std::string& line) { std::fprintf(stderr, "ostrel-server: %s\n", line.c_str()); }

struct WebContext {
  explicit WebContext(WebSettings s, HashCost cost = HashCost::Interactive, LoginThrottle::Clock throttleClock = {},
                      ServerLog serverLog = logToStderr)
      : settings(std::move(s)),
        accounts(AccountStore::pathIn(settings.dataDir), cost),
        throttle(settings.loginLimits, std::move(throttleClock)),
        log(std::move(serverLog)) {}

  WebSettings settings;
  AccountStore accounts;
  LoginThrottle throttle;
  ServerLog log;
};

}  // namespace ostrel
