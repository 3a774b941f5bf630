/*
 * Parses an HTTP/1.0 or HTTP/1.1 response head into its version, three-digit status, reason and
 * ordered fields. Field lookups ignore case, and on top of them sit the chunked-framing test and a
 * strict Content-Length reading.
 */
#include "net/HttpResponseHead.h"

#include <algorithm>
#include <charconv>

namespace ostrel {
namespace {

// Folds only ASCII letters and compares the lengths first.
bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Strips leading spaces and tabs, and trailing spaces, tabs and CRs.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

// When a field is repeated, the first one wins.
std::optional<std::string> HttpResponseHead::field(std::string_view name) const {
  for (const auto& [fieldName, value] : fields)
    if (sameText(fieldName, name)) return value;
  return std::nullopt;
}

bool HttpResponseHead::isChunked() const {
  const auto value = field("Transfer-Encoding");
  if (!value) return false;
  // The last coding applied is the one that frames the body.
  std::string_view last = *value;
  // "gzip, chunked" gives true, while "chunked, gzip" gives false.
  if (const std::size_t comma = last.rfind(','); comma != std::string_view::npos) last = last.substr(comma + 1);
  return sameText(trim(last), "chunked");
}

// The whole trimmed value must be digits: " 120 " gives 120, while "12a", "-1" or an empty value
// give nothing.
std::optional<unsigned long long> HttpResponseHead::contentLength() const {
  const auto value = field("Content-Length");
  if (!value) return std::nullopt;
  const std::string_view text = trim(*value);
  unsigned long long length = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return length;
}

std::optional<HttpResponseHead> parseResponseHead(std::string_view head) {
  // Without a CRLF the whole text is the status line.
  const std::size_t lineEnd = std::min(head.find("\r\n"), head.size());
  const std::string_view statusLine = head.substr(0, lineEnd);
  const std::size_t blank1 = statusLine.find(' ');
  if (blank1 == std::string_view::npos) return std::nullopt;
  HttpResponseHead parsed;
  parsed.version = std::string(statusLine.substr(0, blank1));
  if (parsed.version != "HTTP/1.0" && parsed.version != "HTTP/1.1") return std::nullopt;
  // The reason is optional: "HTTP/1.1 200" gives status 200 with an empty reason.
  const std::size_t blank2 = std::min(statusLine.find(' ', blank1 + 1), statusLine.size());
  const std::string_view code = statusLine.substr(blank1 + 1, blank2 - blank1 - 1);
  if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // "404" gives 4*100 + 0*10 + 4 = 404.
  parsed.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  if (blank2 < statusLine.size()) parsed.reason = std::string(statusLine.substr(blank2 + 1));

  // When the status line had no CRLF this is already past the end, so no fields are read.
  std::size_t start = lineEnd + 2;
  while (start < head.size()) {
    const std::size_t end = std::min(head.find("\r\n", start), head.size());
    const std::string_view line = head.substr(start, end - start);
    start = end + 2;
    const std::size_t colon = line.find(':');
    // Duplicate fields are kept, in order.
    if (colon == std::string_view::npos || colon == 0) continue;  // not a field: skipped
    parsed.fields.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  }
  return parsed;
}

}  // namespace ostrel
