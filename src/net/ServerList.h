#pragma once
// The quote-server list of the login dialog: the LiveServer section of run.ini, its
// refresh from the web service and the choice of the preselected server.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/HttpClient.h"
#include "platform/IniFile.h"

namespace ostrel {

inline constexpr int kMaxLiveServers = 256;  // keys "0" to "255"
inline constexpr std::uint16_t kServerProbePort = 443;

struct LiveServer {
  std::string name;
  std::string address;  // dotted IPv4 of the quote server
  int latency = -1;     // milliseconds of the last probe, -1 unreachable or not probed
};

// "name,address" split at the first comma; nothing without a comma.
std::optional<LiveServer> parseServerEntry(std::string_view value);
std::string formatServerEntry(const LiveServer& server);

// The two built-in entries used when run.ini lists none.
std::vector<LiveServer> builtinServers();

// Keys "0" to "255" of LiveServer in order, values without a comma skipped; the built-in
// entries when none is left.
std::vector<LiveServer> readServerList(const IniFile& runIni);

// Fetches the server list and writes field i of the reply (split at "|") to LiveServer
// key i; keys beyond the received count keep their values. False, with run.ini unchanged,
// when the fetch fails or the reply is empty.
bool refreshServerList(HttpClient& client, std::string_view baseUrl, IniFile& runIni);

// Removes the list and its default, those of a service the client no longer uses.
void forgetServerList(IniFile& runIni);

// Round-trip milliseconds to a quote server, or -1.
using ServerProbe = std::function<int(const std::string& address)>;
// QuoteService::probeServer on the given port.
ServerProbe quoteServerProbe(std::uint16_t port = kServerProbePort);

// Puts the preselected server at position 0. With LiveServer/default empty every server
// is probed (its latency stored) and the fastest reachable one is inserted at position 0
// and written to default; when none answers the list stays as it was. Otherwise the
// default entry is inserted at position 0.
void choosePreselectedServer(std::vector<LiveServer>& servers, IniFile& runIni, const ServerProbe& probe);

// After a login attempt, whatever its outcome: the chosen server's address becomes the
// session's quote-server host and the server is written to LiveServer/default.
void useChosenServer(const LiveServer& server, IniFile& runIni);

}  // namespace ostrel
