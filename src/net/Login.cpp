/*
 * Builds and posts the login request and reads its reply. requestLogin checks the credentials and
 * builds one form through loginForm, which login-encodes user and password next to a random
 * request number. It posts that form up to kLoginAttempts times and passes the body to
 * parseLoginReply, which splits it at "|" into status, server time, latest version and message.
 * applyLoginSession is the separate second step that writes session values, and only for a reply
 * marked succeeded.
 */
#include "net/Login.h"

#include <charconv>
#include <ctime>
#include <random>
#include <vector>

#include "net/HttpUrl.h"
#include "net/WebPaths.h"
#include "platform/Base64.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

constexpr std::size_t kEncodedLineLength = 72;
constexpr int kRandomMax = 32767;
constexpr int kRequestNumberScale = 10000;

// Always returns at least one field: an empty text gives one empty field, and "a|b|" gives "a",
// "b" and an empty third field.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t bar = text.find('|');
    fields.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return fields;
    text.remove_prefix(bar + 1);
  }
}

// Spaces and tabs around the digits are allowed. An empty text, a leading "+", any other character
// or a value outside int64 gives nothing.
std::optional<std::int64_t> decimal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string loginEncode(std::string_view text) {
  const std::string plain = base64Encode(text);
  std::string out;
  for (std::size_t i = 0; i < plain.size(); i += kEncodedLineLength) {
    out += plain.substr(i, kEncodedLineLength);
    out += '\n';
  }
  for (char& c : out) {
    if (c == '+') c = '!';
    else if (c == '/') c = '_';
    else if (c == '=') c = '-';
  }
  return out;
}

int randomRequestNumber(std::uint32_t seed) {
  std::minstd_rand generator(seed);
  const int r = std::uniform_int_distribution<int>(0, kRandomMax)(generator);
  // Scales r into 0..10000, truncating toward zero: r = 16383 gives 16383 / 32767 * 10000 =
  // 4999.8, so 4999. Only r = 32767 reaches 10000.
  return static_cast<int>(static_cast<double>(r) / kRandomMax * kRequestNumberScale);
}

int randomRequestNumber() { return randomRequestNumber(static_cast<std::uint32_t>(std::time(nullptr))); }

std::string loginPageAddress(std::string_view baseUrl) { return std::string(baseUrl) + std::string(webPath(WebPage::Login).path); }

std::string loginForm(int requestNumber, std::string_view user, std::string_view password) {
  // The encoding's letters need no escaping in a form; its line feeds are dropped.
  std::string form = withoutLineBreaks(webQuery(WebPage::Login, {{"request", std::to_string(requestNumber)},
                                                                 {"user", loginEncode(user)},
                                                                 {"password", loginEncode(password)}}));
  // The page's query without its "?" and its empty first field.
  form.erase(0, form.find_first_not_of("?&"));
  return form;
}

LoginReply parseLoginReply(std::string_view reply) {
  LoginReply parsed;
  parsed.failureText = kLoginFailedText;
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.remove_suffix(1);
  // A reply of only line ends, or the empty text requestLogin passes when no post succeeded, fails
  // with the preset failure text and an empty status; fewer than four fields keeps the status but
  // still fails.
  if (reply.empty()) return parsed;
  const auto fields = splitFields(reply);
  parsed.status = std::string(fields[0]);
  if (fields.size() < 4) return parsed;
  parsed.message = std::string(fields[3]);
  if (!parsed.message.empty()) parsed.failureText = parsed.message;
  if (parsed.status != "F" && parsed.status != "T" && parsed.status != "L") return parsed;
  parsed.succeeded = true;
  parsed.serverTime = decimal(fields[1]);
  // A version field that is not a number leaves latestVersion at kProgramVersion, so newVersion
  // stays false. Example: "T|12345|7|" succeeds with server time 12345, latest version 7 and an
  // empty message, so the preset failure text stays.
  if (const auto version = decimal(fields[2])) parsed.latestVersion = *version;
  parsed.newVersion = parsed.latestVersion > kProgramVersion;
  return parsed;
}

LoginResult requestLogin(HttpClient& client, std::string_view baseUrl, std::string_view user,
                         std::string_view password) {
  LoginResult result;
  if (user.empty() || password.empty()) {
    result.reply.failureText = kEmptyCredentialsText;
    return result;
  }
  const std::string address = loginPageAddress(baseUrl);
  // The form, and with it the request number, is built once and posted unchanged on every attempt.
  const std::string form = loginForm(randomRequestNumber(), user, password);
  ByteBuffer body;
  // Stops at the first post that succeeds; lastFetch then holds that post's outcome, or the last
  // failed post's when none succeeded.
  for (int attempt = 0; attempt < kLoginAttempts && !result.answered; ++attempt) {
    result.answered = client.httpPostForm(address, form, body);
    result.lastFetch = client.lastOutcome();
  }
  result.reply = parseLoginReply(result.answered ? std::string_view(reinterpret_cast<const char*>(body.data()), body.size())
                                                 : std::string_view());
  return result;
}

void applyLoginSession(const LoginReply& reply, const std::string& userName) {
  // The user name is set even when the reply carried no usable server time.
  if (!reply.succeeded) return;
  if (reply.serverTime) setServiceNow(*reply.serverTime);
  setUserName(userName);
}

}  // namespace ostrel
