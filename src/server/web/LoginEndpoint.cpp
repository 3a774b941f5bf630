// The login page answers two forms. The login "?&id=N&u=USER&p=PASS" (user and
// password in the login encoding) gets "T|time|version|greeting" or "E|time|version|why";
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

  if (context.throttle.locked(account)) return fail(kTooManyAttempts);
  if (!context.accounts.verify(account, *password)) {
    context.throttle.recordFailure(account);
    return fail(kWrongCredentials);
  }
  context.throttle.recordSuccess(account);
  return WebReply::text("T|" + head + kGreeting + account);
}

}  // namespace

void addLoginEndpoint(WebRegistry& registry, std::shared_ptr<WebContext> context) {
  registry.add(WebPage::Login, [context](const WebRequest& request) {
    return request.has("t") ? heartbeat(*context) : login(*context, request);
  });
}

}  // namespace ostrel
