#pragma once
// What the two HTTP transports (the own socket client and the libcurl proxy client) share:
// the request, the proxy settings, the limits and the outcome of one download.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ostrel {

// A server must not be able to make one download repeat or grow without end.
inline constexpr int kMaxHttpRedirects = 10;         // redirects followed in a row
inline constexpr int kMaxHttpConnectAttempts = 3;    // connects tried after time-outs
inline constexpr std::uint64_t kMaxHttpBodyBytes = 256ull << 20;
inline constexpr const char* kHttpUserAgent = "52ferrow";

// Called with the progress of the body; a negative return aborts the download.
using HttpProgress = std::function<int(int progress)>;

enum class HttpAccessMode : int { System = 0, Direct = 1, NamedProxy = 3 };
enum class HttpProxyKind : int { Socks4 = 1, Socks5 = 2, Http = 3 };

struct HttpProxy {
  HttpAccessMode accessMode = HttpAccessMode::Direct;
  HttpProxyKind kind = HttpProxyKind::Http;
  std::string address;
  std::uint16_t port = 0;
  std::string user;
  std::string password;
};

struct HttpTimeouts {
  std::chrono::milliseconds connect{5000};
  std::chrono::milliseconds io{5000};  // each send and each read
  // The proxy transport gives up when a transfer stalls this long.
  std::chrono::milliseconds stall{30000};
};

enum class HttpFailure {
  None,
  BadUrl,
  UnknownHost,
  ConnectFailed,
  TimedOut,
  SendFailed,
  ReceiveFailed,
  BadResponse,        // no complete head, unknown version, unreadable framing
  HeadTooLarge,
  Status,             // a final status other than 200
  RedirectFailed,     // no Location, or a redirect that is never followed
  TooManyRedirects,
  BodyTooLarge,
  ShortBody,          // the peer closed before the announced body arrived
  Aborted,            // the progress callback returned a negative value
  Transport,          // the proxy transport failed (curl's text in detail)
};

const char* describeHttpFailure(HttpFailure failure);

struct HttpOutcome {
  HttpFailure failure = HttpFailure::None;
  int status = 0;           // the last status seen, 0 when none arrived
  int connectAttempts = 0;  // of the last exchange
  int redirects = 0;
  std::string detail;

  bool ok() const { return failure == HttpFailure::None; }
  // One line for a user: the failure, the status and the detail.
  std::string text() const;
};

struct HttpRequest {
  std::string url;            // without line breaks
  // Set: the request is a POST of this application/x-www-form-urlencoded body, and a
  // redirect is not followed (the body would go where its sender did not send it).
  std::optional<std::string> formBody;
  std::string extraHeaders;   // "Name: value" lines, may be empty
  std::size_t chunkSize = 0;  // read size of the proxy transport, 0 for its default
  const HttpProgress* progress = nullptr;
  HttpTimeouts timeouts;
};

}  // namespace ostrel
