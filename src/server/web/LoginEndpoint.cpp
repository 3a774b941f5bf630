// The login page answers two forms. The login, its fields id=N&u=USER&p=PASS (user and
// password in the login encoding) posted as a form or, the older way, in the query, gets
// "T|time|version|greeting" or "E|time|version|why";
// the heartbeat "?t=" gets "time|flag". The time is the server clock in Unix seconds, the
// version the newest client the service offers.
#include <string>

#include "platform/TextCodec.h"
#include "server/web/LoginFieldDecoding.h"
#include "platform/Utf8Check.h"
#include "server/web/WebEndpoints.h"

namespace ostrel {
namespace {

constexpr const char* kWrongCredentials = "用户名或密码错误";
constexpr const char* kTooManyAttempts = "尝试次数过多，请稍后再试";
constexpr const char* kGreeting = "欢迎您，";
// The heartbeat's second field: the service is up.
constexpr const char* kHeartbeatFlag = "1";

// A name is any bytes the client sent; control characters would forge log lines.
std::string printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

std::string describe(const LoginLock& lock) {
  const std::string whose = lock.name.empty() ? "logins from " + lock.address
                                              : "logins for " + printable(lock.name) + " from " + lock.address;
  return whose + " locked for " + std::to_string(lock.seconds) + " s after " + std::to_string(lock.failures) +
         " failures";
}

WebReply heartbeat(const WebContext& context) {
  return WebReply::text(std::to_string(context.settings.clock()) + "|" + kHeartbeatFlag);
}

WebReply login(WebContext& context, const WebRequest& request) {
  const std::string head = std::to_string(context.settings.clock()) + "|" +
                           std::to_string(context.settings.latestVersion) + "|";
  const auto fail = [&head](const char* why) { return WebReply::text("E|" + head + why); };

  const auto name = decodeLoginField(request.param("u"));
  const auto password = decodeLoginField(request.param("p"));
  if (!name || !password || name->empty() || password->empty()) return fail(kWrongCredentials);
  // Accounts are UTF-8; a client on the GBK code page sends its bytes as they are.
  const std::string account = isUtf8(*name) ? *name : gbkToUtf8(*name);

  const std::string& address = request.remoteAddress;
  if (context.throttle.locked(account, address)) return fail(kTooManyAttempts);
  if (!context.accounts.verify(account, *password)) {
    if (const auto lock = context.throttle.recordFailure(account, address)) context.log(describe(*lock));
    return fail(kWrongCredentials);
  }
  context.throttle.recordSuccess(account, address);
  return WebReply::text("T|" + head + kGreeting + account);
}

}  // namespace

void addLoginEndpoint(WebRegistry& registry, std::shared_ptr<WebContext> context) {
  registry.add(
      WebPage::Login,
      [context](const WebRequest& request) { return request.has("t") ? heartbeat(*context) : login(*context, request); },
      [](const WebRequest& request) { return request.has("t") ? WebLane::Pages : WebLane::Logins; });
}

}  // namespace ostrel
