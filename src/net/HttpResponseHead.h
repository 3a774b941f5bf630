#pragma once
// The head of an HTTP/1.x response: status line and header fields.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

struct HttpResponseHead {
  std::string version;  // "HTTP/1.0" or "HTTP/1.1"
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> fields;  // in order, names as sent

  // The first field of that name (compared without case), or nothing.
  std::optional<std::string> field(std::string_view name) const;
  bool isChunked() const;
  // The Content-Length value; nothing when it is missing or not a decimal number.
  std::optional<unsigned long long> contentLength() const;
};

inline constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Parses the head text up to (not including) the blank line. Nothing when the version is
// neither HTTP/1.0 nor HTTP/1.1 or the status is not a three-digit number.
std::optional<HttpResponseHead> parseResponseHead(std::string_view head);

}  // namespace ostrel
