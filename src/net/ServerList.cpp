/*
 * Keeps the login dialog's quote-server list in the LiveServer section of run.ini, as
 * "name,address" values under numbered keys plus a "default" key. readServerList reads the
 * numbered keys and falls back to the built-in entries; refreshServerList overwrites those keys
 * from a downloaded "|"-separated reply. choosePreselectedServer then puts the stored default, or
 * else the fastest probed server, first. useChosenServer records the final pick as the session
 * host and the new default, and forgetServerList clears keys and default so that the next choice
 * probes again.
 */
#include "net/ServerList.h"

#include "net/QuoteService.h"
#include "net/WebPaths.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

constexpr const char* kLiveServer = "LiveServer";
constexpr const char* kDefaultKey = "default";
constexpr const char* kBuiltinNames[] = {"北方联通", "北方电信"};

}  // namespace

std::optional<LiveServer> parseServerEntry(std::string_view value) {
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // Latency -1 marks the entry as not yet probed.
  return LiveServer{std::string(value.substr(0, comma)), std::string(value.substr(comma + 1)), -1};
}

std::string formatServerEntry(const LiveServer& server) { return server.name + "," + server.address; }

std::vector<LiveServer> builtinServers() {
  std::vector<LiveServer> servers;
  // Every built-in entry points at the same default quote-server host; only their names differ.
  for (const char* name : kBuiltinNames) servers.push_back({name, defaults::kQuoteServerHost, -1});
  return servers;
}

std::vector<LiveServer> readServerList(const IniFile& runIni) {
  std::vector<LiveServer> servers;
  for (int i = 0; i < kMaxLiveServers; ++i) {
    const auto value = runIni.value(kLiveServer, std::to_string(i));
    if (!value) continue;
    if (auto server = parseServerEntry(*value)) servers.push_back(std::move(*server));
  }
  return servers.empty() ? builtinServers() : servers;
}

bool refreshServerList(HttpClient& client, std::string_view baseUrl, IniFile& runIni) {
  ByteBuffer body;
  if (!client.httpDownload(webAddress(baseUrl, WebPage::ServerList), body) || body.empty()) return false;
  std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  for (int i = 0; i < kMaxLiveServers; ++i) {
    // When no "|" remains, bar is npos and substr takes the rest, so the last field is still
    // written before the loop stops: "a|b" writes key 0 = "a" and key 1 = "b".
    const std::size_t bar = text.find('|');
    runIni.setValue(kLiveServer, std::to_string(i), text.substr(0, bar));
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return true;
}

void forgetServerList(IniFile& runIni) {
  for (int i = 0; i < kMaxLiveServers; ++i) runIni.removeKey(kLiveServer, std::to_string(i));
  runIni.removeKey(kLiveServer, kDefaultKey);
}

ServerProbe quoteServerProbe(std::uint16_t port) {
  return [port](const std::string& address) { return QuoteService::probeServer(address, port); };
}

void choosePreselectedServer(std::vector<LiveServer>& servers, IniFile& runIni, const ServerProbe& probe) {
  const std::string stored = runIni.value(kLiveServer, kDefaultKey, "");
  if (!stored.empty()) {
    // A stored default without a comma names no address: the whole text is the name.
    LiveServer chosen = parseServerEntry(stored).value_or(LiveServer{stored, "", -1});
    servers.insert(servers.begin(), std::move(chosen));
    return;
  }
  const LiveServer* fastest = nullptr;
  for (LiveServer& server : servers) {
    // Every entry's latency is overwritten; unreachable ones get -1 and are never chosen.
    server.latency = probe(server.address);
    if (server.latency >= 0 && (!fastest || server.latency < fastest->latency)) fastest = &server;
  }
  if (!fastest) return;
  // Copied before the insert, because inserting at the front may reallocate and leave fastest
  // pointing at freed storage.
  const LiveServer chosen = *fastest;
  servers.insert(servers.begin(), chosen);
  runIni.setValue(kLiveServer, kDefaultKey, formatServerEntry(chosen));
}

void useChosenServer(const LiveServer& server, IniFile& runIni) {
  setQuoteServerHost(server.address);
  runIni.setValue(kLiveServer, kDefaultKey, formatServerEntry(server));
}

}  // namespace ostrel
