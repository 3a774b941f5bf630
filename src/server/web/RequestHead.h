#pragma once
// The head of an HTTP/1.1 request (the request line and the header fields), checked before
// any of it is served. It is bounded in size and in fields, and its body is framed by at
// most one plain Content-Length, so that no two readers of the same bytes can disagree on
// where the request ends: a second Content-Length, any Transfer-Encoding, a body on a GET,
// a folded line, a bare line feed or a space before a field's colon refuse the request.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

struct RequestHeadLimits {
  std::size_t maxHeadBytes = 32 * 1024;  // request line, fields and the blank line
  std::size_t maxFields = 100;
  std::size_t maxBodyBytes = 64 * 1024;  // web replies are small texts; so are our requests
};

enum class HeadVerdict {
  Incomplete,    // no blank line yet, and nothing wrong so far
  Complete,      // a whole head: serve it
  TooLarge,      // 431: over the head size or field count
  Malformed,     // 400: not a head we can frame without doubt
  BodyTooLarge,  // 413
};

struct RequestHead {
  HeadVerdict verdict = HeadVerdict::Incomplete;
  std::string method;
  std::string target;       // as sent, query included
  std::size_t headBytes = 0;  // up to and including the blank line, when Complete
  std::size_t bodyBytes = 0;  // the Content-Length, 0 without one
  // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with "Connection: keep-alive".
  bool keepAlive = true;
  bool expectContinue = false;  // "Expect: 100-continue": the client waits before its body
  std::string contentType;      // as sent, empty without one
};

// Reads the head at the start of bytes, which hold what the connection has received of
// this request so far.
RequestHead scanRequestHead(std::string_view bytes, const RequestHeadLimits& limits);

// The HTTP status a refused head is answered with (0 for Incomplete and Complete).
int refusalStatus(HeadVerdict verdict);

}  // namespace ostrel
