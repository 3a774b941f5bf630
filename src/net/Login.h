#pragma once
// The login request to the web service: the encoding of the credentials, the form posted,
// three tries, and the reply that decides whether the session may start. Shared by the
// login dialog and `ostrel-cli login`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/HttpClient.h"
#include "platform/ProgramVersion.h"

namespace ostrel {

inline constexpr int kLoginAttempts = 3;
inline constexpr const char* kLoginFailedText = "登陆失败，请重新登录";
inline constexpr const char* kEmptyCredentialsText = "用户名或密码不能为空";

// Standard Base64 with a line feed after every 72 characters and after a last non-empty
// line, then "+" -> "!", "/" -> "_", "=" -> "-". The line feeds stay; the HTTP client
// drops them from the address.
std::string loginEncode(std::string_view text);

// The request number "id" of the login and update addresses: one value r in 0-32767 of a
// generator seeded with seed, as r / 32767 * 10000 truncated.
int randomRequestNumber(std::uint32_t seed);
int randomRequestNumber();  // seeded with the current time

// The login page's address, and the form posted to it: the page's query fields (id, u, p)
// with the user and password login-encoded, so that they never appear in an address (the
// service still takes them in the query, the older form).
std::string loginPageAddress(std::string_view baseUrl);
std::string loginForm(int requestNumber, std::string_view user, std::string_view password);

struct LoginReply {
  bool succeeded = false;       // status letter F, T or L with at least 4 fields
  std::string status;           // field 0
  // Field 1 when it is a decimal number; a success without it leaves serviceNow alone.
  std::optional<std::int64_t> serverTime;
  std::int64_t latestVersion = kProgramVersion;  // field 2; the own version when empty
  bool newVersion = false;      // latestVersion > kProgramVersion
  std::string message;          // field 3 (UTF-8), empty when missing
  std::string failureText;      // what to show when the login failed
};

// Reads a reply text: fields separated by "|"; a trailing line end is ignored.
LoginReply parseLoginReply(std::string_view reply);

struct LoginResult {
  LoginReply reply;
  bool answered = false;  // one of the fetches succeeded
  HttpOutcome lastFetch;  // the outcome of the last fetch (why no answer came)
};

// Runs the login: an empty user name or password fails at once with
// kEmptyCredentialsText; else the form is posted to the login page with client, at most
// three times until a post succeeds, and the reply parsed. Changes no session value.
LoginResult requestLogin(HttpClient& client, std::string_view baseUrl, std::string_view user,
                         std::string_view password);

// After a successful login: serviceNow from the server time (when the reply had one) and
// the session's user name.
void applyLoginSession(const LoginReply& reply, const std::string& userName);

}  // namespace ostrel
