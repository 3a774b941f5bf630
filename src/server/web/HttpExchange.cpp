/*
 * Turns a checked request head into the WebRequest that handlers see, and turns replies into wire
 * bytes. The target is split at its first "?": the path is percent-decoded with "+" kept, while
 * the query pairs are decoded with "+" read as a blank. Replies get a status line, content type,
 * length and connection header. closingReply gives a bodiless reply that ends the connection.
 */
#include "server/web/HttpExchange.h"

namespace ostrel {
namespace {

// Returns -1 for a non-hex character, so callers test for a result of at least 0.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // i + 2 < size makes sure both digits exist. "a%41" gives "aA", while "%4" at the end, or
    // "%4x", stays literal.
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += plusIsBlank && text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// A status not listed gets the reason "Unknown".
const char* reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

}  // namespace

void addQueryParams(std::string_view query, std::multimap<std::string, std::string>& params) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The last pair has no "&" after it, so it takes the rest of the query.
    query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    // Pairs with an empty name, as in "=x" or "a&&b", are dropped.
    if (name.empty()) continue;
    // The multimap keeps repeated names. A pair without "=" gets an empty value, so "a=1&b" gives
    // a="1" and b="".
    params.emplace(percentDecode(name, true),
                   eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1), true));
  }
}

WebRequest webRequestOf(const RequestHead& head, std::string remoteAddress, std::string localAddress) {
  WebRequest request;
  const std::string_view target = head.target;
  const std::size_t question = target.find('?');
  // The split happens on the raw target, so an encoded %3F stays inside the path.
  request.path = percentDecode(target.substr(0, question), false);
  if (question != std::string_view::npos) addQueryParams(target.substr(question + 1), request.params);
  request.remoteAddress = std::move(remoteAddress);
  request.localAddress = std::move(localAddress);
  return request;
}

std::string replyBytes(const WebReply& reply, bool keepAlive, bool withBody) {
  std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
  bytes += "Content-Type: " + reply.contentType + "\r\n";
  // The length is the body's size even when the body is left out, as a HEAD reply needs.
  bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  bytes += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (withBody) bytes += reply.body;
  return bytes;
}

std::string closingReply(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace ostrel
