// The text and record replies of the web service: login, heartbeat, server list, the
// binary ranking records, the control-ranking lines, the stock-pool lines, the news text
// and the message pop-up XML, each read
// as the client reads it and then used as the windows use it. The first input byte picks
// the reply, the second a variant (list, market filter), the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "net/Heartbeat.h"
#include "net/HttpClient.h"
#include "net/Login.h"
#include "net/MessagePop.h"
#include "net/NewsFeed.h"
#include "net/RankingReplies.h"
#include "net/ServerList.h"
#include "platform/IniFile.h"

using namespace ostrel;

namespace {

enum Reply : std::uint8_t { kLogin, kHeartbeat, kServerList, kRanking, kControl, kTechPool, kLongShortPool, kNews, kMessage,
              kReplyCount };

constexpr int kRankingCommands[] = {4045, 4046, 4047, 4048, 4049, 4050, 4051, 4052,
                                    4053, 4054, 4055, 4056, 4181, 4182};

void serverList(std::string_view body) {
  static fuzz::LoopbackPeer peer;
  static const std::string base = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
  std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  response.append(body);
  peer.setAnswer(response.data(), response.size());

  HttpClient client(true);
  IniFile runIni = IniFile::parse("[LiveServer]\n0=old,10.0.0.1\n3=kept,10.0.0.3\n");
  if (!refreshServerList(client, base, runIni)) return;
  std::vector<LiveServer> servers = readServerList(runIni);
  // A made-up latency per address, so that the choice depends on the reply.
  const ServerProbe probe = [](const std::string& address) {
    return address.empty() ? -1 : static_cast<int>(static_cast<unsigned char>(address.back()) % 7) - 1;
  };
  choosePreselectedServer(servers, runIni, probe);
  if (!servers.empty()) useChosenServer(servers.front(), runIni);
  for (const LiveServer& server : servers) parseServerEntry(formatServerEntry(server));
}

void ranking(std::uint8_t variant, const std::uint8_t* data, std::size_t size) {
  const int command = kRankingCommands[variant % std::size(kRankingCommands)];
  const RankingList* list = rankingList(command);
  if (!list) return;
  const auto filter = static_cast<MarketFilter>(static_cast<int>(variant / std::size(kRankingCommands) % 3) - 1);
  if (list->requestType == 0) {
    fillControlList(std::string(reinterpret_cast<const char*>(data), size));
    return;
  }
  const auto records = decodeRankingRecords(list->requestType, ByteSpan(data, size));
  const QuantityText quantity = [](double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return std::string(text);
  };
  fillRankingList(*list, records, filter, quantity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto reply = static_cast<Reply>(data[0] % kReplyCount);
  const std::uint8_t variant = data[1];
  data += 2;
  size -= 2;
  const std::string body(reinterpret_cast<const char*>(data), size);

  switch (reply) {
    case kLogin: {
      const LoginReply login = parseLoginReply(body);
      if (login.succeeded) applyLoginSession(login, "fuzz");
      break;
    }
    case kHeartbeat:
      if (const auto time = parseHeartbeatReply(body)) inCodeListReloadWindow(*time);
      break;
    case kServerList:
      serverList(body);
      break;
    case kRanking:
      ranking(variant, data, size);
      break;
    case kControl:
      for (const RankingRow& row : fillControlList(body))
        if (row.cells.size() > 5) controlDegreeText(row.cells[5]);
      break;
    case kTechPool:
      parseTechPoolReply(body);
      break;
    case kLongShortPool:
      parseLongShortPoolReply(body);
      diagnosisResult(variant & 1, body);
      break;
    case kNews:
      parseNewsText(body);
      break;
    case kMessage: {
      MessageTracker tracker;
      if (auto message = parseMessagePop(body)) {
        const int id = message->id;
        // A message is new once: the same id again is not.
        if (tracker.accept(*message, "fuzz user") && tracker.accept(std::move(*message), "fuzz user")) std::abort();
        if (id > 0 && tracker.lastShownId() != id) std::abort();
      }
      break;
    }
    case kReplyCount:
      break;
  }
  return 0;
}
