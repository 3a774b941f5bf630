/*
 * Scans the bytes received so far for a complete HTTP/1.x request head, bounds it, and pulls out
 * the method, target, keep-alive, Expect, Content-Type and Content-Length into a RequestHead. The
 * size, line-count and line-ending checks run on every call, even before the blank line arrives,
 * so an oversized or broken head is refused early. Only once the blank line is present is the head
 * parsed line by line. refusalStatus maps each refusal verdict to its HTTP status.
 */
#include "server/web/RequestHead.h"

#include <algorithm>
#include <cstdint>

namespace ostrel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// The characters of a field name (an RFC 9110 token).
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Every line feed ends a CR LF pair and every carriage return starts one; no NUL.
bool lineEndsAreClean(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') return false;
    // A bare LF is refused.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    // A CR at the very end of the buffer is allowed, because its LF may still arrive.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] != '\n') return false;
  }
  return true;
}

// Whether a comma-separated field value lists the token.
bool hasToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    if (equalsIgnoringCase(trimBlanks(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

std::size_t countLines(std::string_view text) {
  std::size_t lines = 0;
  // Counts CR LF pairs: "GET / HTTP/1.1\r\nHost: a\r\n\r\n" has 3.
  for (std::size_t at = text.find(kLineEnd); at != std::string_view::npos; at = text.find(kLineEnd, at + 2)) ++lines;
  return lines;
}

RequestHead refused(HeadVerdict verdict) {
  RequestHead head;
  head.verdict = verdict;
  return head;
}

// "METHOD SP TARGET SP HTTP/1.x".
bool parseRequestLine(std::string_view line, RequestHead& head) {
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  // first == last means a single space, and first == 0 an empty method. With "GET /a b HTTP/1.1"
  // the target is "/a b", which the check below refuses.
  if (first == std::string_view::npos || first == last || first == 0) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, last - first - 1);
  const std::string_view version = line.substr(last + 1);
  if (!std::all_of(method.begin(), method.end(), isTokenChar)) return false;
  if (target.empty() || target.find(' ') != std::string_view::npos) return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  head.method = method;
  head.target = target;
  // HTTP/1.1 is persistent by default, HTTP/1.0 is not.
  head.keepAlive = version == "HTTP/1.1";
  return true;
}

}  // namespace

RequestHead scanRequestHead(std::string_view bytes, const RequestHeadLimits& limits) {
  const std::size_t end = bytes.find(kHeadEnd);
  // Only bytes up to the blank line are measured, so a body already received does not count
  // against the head limits.
  const std::string_view seen = end == std::string_view::npos ? bytes : bytes.substr(0, end + kHeadEnd.size());
  // The request line and the blank line are lines but not fields.
  if (seen.size() > limits.maxHeadBytes || countLines(seen) > limits.maxFields + 2) {
    return refused(HeadVerdict::TooLarge);
  }
  if (!lineEndsAreClean(seen)) return refused(HeadVerdict::Malformed);
  // A default RequestHead is Incomplete: wait for more bytes.
  if (end == std::string_view::npos) return {};

  RequestHead head;
  // Keeps the CR LF of the last field line but not the blank line, so every line below ends in CR
  // LF and the loop stops after the last field.
  std::string_view rest = bytes.substr(0, end + kLineEnd.size());
  const std::size_t lineEnd = rest.find(kLineEnd);
  if (!parseRequestLine(rest.substr(0, lineEnd), head)) return refused(HeadVerdict::Malformed);
  rest.remove_prefix(lineEnd + kLineEnd.size());

  bool hasLength = false;
  while (!rest.empty()) {
    const std::size_t at = rest.find(kLineEnd);
    const std::string_view line = rest.substr(0, at);
    // Each line in rest ends in CR LF, so at is never npos here.
    rest.remove_prefix(at + kLineEnd.size());
    const std::size_t colon = line.find(':');
    // No name, a name with a blank before its colon, or a folded continuation line.
    if (colon == std::string_view::npos || colon == 0) return refused(HeadVerdict::Malformed);
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), isTokenChar)) return refused(HeadVerdict::Malformed);
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    // Any Transfer-Encoding is refused, so Content-Length alone frames the body.
    if (equalsIgnoringCase(name, "Transfer-Encoding")) return refused(HeadVerdict::Malformed);
    if (equalsIgnoringCase(name, "Connection")) {
      if (hasToken(value, "close")) head.keepAlive = false;
      // When both tokens are listed, keep-alive wins; a later Connection field overrides an
      // earlier one.
      if (hasToken(value, "keep-alive")) head.keepAlive = true;
      continue;
    }
    if (equalsIgnoringCase(name, "Expect")) {
      // The last Expect field decides, and any value other than 100-continue clears it.
      head.expectContinue = equalsIgnoringCase(value, "100-continue");
      continue;
    }
    if (equalsIgnoringCase(name, "Content-Type")) {
      head.contentType = value;
      continue;
    }
    if (!equalsIgnoringCase(name, "Content-Length")) continue;
    // A second Content-Length is refused even when it repeats the same value; at most 18 digits
    // stays below 10^18, so stoull cannot overflow.
    if (hasLength || value.empty() || value.size() > 18 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return refused(HeadVerdict::Malformed);
    }
    hasLength = true;
    head.bodyBytes = static_cast<std::size_t>(std::stoull(std::string(value)));
  }
  // A body on a GET means nothing to the service, and a proxy in front of it may not read
  // one: whatever it holds would be taken there for the next request.
  if (head.bodyBytes > 0 && (head.method == "GET" || head.method == "HEAD")) return refused(HeadVerdict::Malformed);
  if (head.bodyBytes > limits.maxBodyBytes) return refused(HeadVerdict::BodyTooLarge);
  head.verdict = HeadVerdict::Complete;
  // Where the body starts in bytes.
  head.headBytes = end + kHeadEnd.size();
  return head;
}

int refusalStatus(HeadVerdict verdict) {
  switch (verdict) {
    case HeadVerdict::TooLarge:
      return 431;
    case HeadVerdict::Malformed:
      return 400;
    case HeadVerdict::BodyTooLarge:
      return 413;
    case HeadVerdict::Incomplete:
    case HeadVerdict::Complete:
      break;
  }
  // 0 for Incomplete, for Complete and for any value outside the enum.
  return 0;
}

}  // namespace ostrel
