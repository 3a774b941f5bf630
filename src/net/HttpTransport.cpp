/*
 * Turns each HttpFailure into the short text shown to users, and HttpOutcome::text joins that text
 * with the status and the detail into one line.
 */
#include "net/HttpTransport.h"

namespace ostrel {

const char* describeHttpFailure(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::None: return "ok";
    case HttpFailure::BadUrl: return "not an http:// or https:// address";
    case HttpFailure::UnknownHost: return "unknown host";
    case HttpFailure::ConnectFailed: return "connect failed";
    case HttpFailure::TimedOut: return "timed out";
    case HttpFailure::SendFailed: return "send failed";
    case HttpFailure::ReceiveFailed: return "receive failed";
    case HttpFailure::BadResponse: return "malformed response";
    case HttpFailure::HeadTooLarge: return "response head larger than 64 KiB";
    case HttpFailure::Status: return "server answered with an error status";
    case HttpFailure::RedirectFailed: return "redirect not followed";
    case HttpFailure::TooManyRedirects: return "too many redirects";
    case HttpFailure::BodyTooLarge: return "body larger than 256 MiB";
    case HttpFailure::ShortBody: return "connection closed before the whole body arrived";
    case HttpFailure::Aborted: return "aborted";
    case HttpFailure::Transport: return "transfer failed";
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer.
  return "failed";
}

std::string HttpOutcome::text() const {
  std::string out = describeHttpFailure(failure);
  // For example, Status with 404 and the detail "Not Found" gives "server answered with an error
  // status (HTTP 404): Not Found".
  if (status != 0) out += " (HTTP " + std::to_string(status) + ")";
  if (!detail.empty()) out += ": " + detail;
  return out;
}

}  // namespace ostrel
