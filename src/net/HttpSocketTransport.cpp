/*
 * Performs one HTTP/1.1 exchange over a plain IPv4 socket. socketExchange resolves the host
 * through the cache, connectTo opens the socket and retries when needed, and buildRequestBytes
 * forms the request that sendAll writes. A Receiver then holds one 64 KiB buffer shared by all
 * later reads: readHead fills it up to the blank line, and the bytes after that go to one of three
 * body readers chosen by the head (chunked, Content-Length, or until close). Each body reader
 * appends to the caller's target, keeps within kMaxHttpBodyBytes and reports progress, stopping
 * when the callback returns a negative value.
 */
#include "net/HttpSocketTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "net/HttpResponseHead.h"
#include "net/Socket.h"
#include "platform/Base64.h"

namespace ostrel {
namespace {

// Also bounds the head: readHead fails once this many bytes have arrived without the blank line,
// which matches the 64 KiB in the text for HeadTooLarge.
constexpr std::size_t kReceiveBufferSize = 65536;
// The longest chunk-size line or chunk-ending line accepted, extensions included.
constexpr std::size_t kMaxChunkLine = 1024;
constexpr std::size_t kMaxSendPiece = 65536;
// Progress values of bodies whose length is not known in advance.
constexpr int kChunkedSteps[] = {20, 40, 80};
// Chosen by read count, so the first read reports 20, the second 60 and the third 20 again.
constexpr int kUntilCloseSteps[] = {20, 60};

// Only failure and detail are set; status and connectAttempts stay 0, so callers that already know
// them must set them again.
HttpOutcome failed(HttpFailure failure, std::string detail = {}) {
  HttpOutcome outcome;
  outcome.failure = failure;
  outcome.detail = std::move(detail);
  return outcome;
}

// Must run right after the failing call, before anything else changes errno; would-block and
// ETIMEDOUT become TimedOut, and every other code becomes the given failure.
HttpFailure failureFromErrno(HttpFailure otherwise) {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT ? HttpFailure::TimedOut : otherwise;
}

// Sets or clears only O_NONBLOCK and keeps the other status flags; false when either fcntl call
// fails, leaving errno for the caller.
bool setBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// One connect with its own time-out; 0 on success, else the errno (ETIMEDOUT for the wait).
int connectOnce(int fd, const sockaddr_in& address, std::chrono::milliseconds timeout) {
  // Non-blocking, so connect returns EINPROGRESS at once and poll can bound the wait.
  if (!setBlocking(fd, false)) return errno;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return setBlocking(fd, true) ? 0 : errno;
  if (errno != EINPROGRESS) return errno;
  pollfd p{fd, POLLOUT, 0};
  int ready;
  // A signal restarts the wait with the whole time-out.
  do ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int error = 0;
  socklen_t length = sizeof error;
  // Writability only means the connect finished; SO_ERROR tells whether it succeeded, so a
  // refusal, for example, comes back here.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  if (error != 0) return error;
  // Back to blocking, so later send and recv calls wait instead of failing with EAGAIN.
  return setBlocking(fd, true) ? 0 : errno;
}

// Connects, trying again with a new socket after a time-out or an address-in-use error.
HttpFailure connectTo(const std::string& address, std::uint16_t port, const HttpTimeouts& timeouts,
                      SocketHandle& socket, int& attempts, std::string& detail) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  // Only numeric IPv4 text is accepted, because the value resolved by the host cache is passed
  // straight to inet_pton.
  if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return HttpFailure::UnknownHost;
  // attempts belongs to the caller, so it still holds the number of connects made when this fails;
  // with kMaxHttpConnectAttempts at 3, time-outs on tries 1, 2 and 3 end in TimedOut after the
  // third.
  for (attempts = 1;; ++attempts) {
    // A fresh socket on every try; a socket whose connect failed is never connected again.
    SocketHandle s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) return HttpFailure::ConnectFailed;
    const int error = connectOnce(s.get(), target, timeouts.connect);
    if (error == 0) {
      // Passes the io time-out in milliseconds for the sends and reads that follow.
      setSocketTimeouts(s.get(), static_cast<int>(timeouts.io.count()));
      socket = std::move(s);
      return HttpFailure::None;
    }
    // The text of the last error stays in detail even when the loop ends in TimedOut.
    detail = std::strerror(error);
    // Only a timed-out or address-in-use connect is tried again; a refusal or an unreachable
    // network fails at once.
    const bool again = error == ETIMEDOUT || error == EADDRINUSE;
    if (!again) return HttpFailure::ConnectFailed;
    if (attempts >= kMaxHttpConnectAttempts) return HttpFailure::TimedOut;
  }
}

// Buffered reads from the connected socket; bytes after the head stay in the buffer as
// the start of the body.
class Receiver {
 public:
  // The buffer is allocated once at full size, and the unread bytes are those from begin_ up to
  // end_; the fd is borrowed, not owned.
  explicit Receiver(int fd) : fd_(fd), buffer_(kReceiveBufferSize) {}

  // Reads until the blank line ending the head; the head text without it.
  HttpFailure readHead(std::string& head) {
    for (;;) {
      // The whole filled buffer is searched again after each read, so a terminator split across
      // two reads is still found.
      const std::string_view seen(buffer_.data(), end_);
      if (const std::size_t at = seen.find(kHeadEnd); at != std::string_view::npos) {
        head.assign(buffer_.data(), at);
        // Any bytes after the blank line stay between begin_ and end_ for the body readers.
        begin_ = at + kHeadEnd.size();
        return HttpFailure::None;
      }
      // The buffer is full and has no terminator; the head is never moved, so it must fit in one
      // buffer.
      if (end_ == buffer_.size()) return HttpFailure::HeadTooLarge;
      const ssize_t n = receive(buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0) return failureFromErrno(HttpFailure::ReceiveFailed);
      // A close before the blank line means the head is incomplete.
      if (n == 0) return HttpFailure::BadResponse;
      end_ += static_cast<std::size_t>(n);
    }
  }

  // The bytes buffered or, when none are, one read's worth. Empty at the end of the stream;
  // nothing on an error (failure says which).
  std::optional<std::string_view> next(HttpFailure& failure) {
    // The buffer is rewound and refilled from the start only after everything in it has been
    // consumed, so a read never lands behind unread bytes.
    if (begin_ == end_) {
      begin_ = end_ = 0;
      const ssize_t n = receive(buffer_.data(), buffer_.size());
      if (n < 0) {
        failure = failureFromErrno(HttpFailure::ReceiveFailed);
        return std::nullopt;
      }
      // n is 0 at the end of the stream, which gives the empty view that callers treat as the end.
      end_ = static_cast<std::size_t>(n);
    }
    return std::string_view(buffer_.data() + begin_, end_ - begin_);
  }
  // n must not exceed the size of the view that next last returned.
  void consume(std::size_t n) { begin_ += n; }

  // One line without its line end; fails on a line longer than maxLength or a stream that
  // ends first.
  HttpFailure readLine(std::string& line, std::size_t maxLength) {
    line.clear();
    for (;;) {
      HttpFailure failure = HttpFailure::None;
      const auto piece = next(failure);
      if (!piece) return failure;
      if (piece->empty()) return HttpFailure::ShortBody;
      const std::size_t lf = piece->find('\n');
      // Takes text up to the line feed, or the whole piece when it has none, so one line can span
      // several reads.
      line.append(piece->substr(0, std::min(lf, piece->size())));
      // The line feed is consumed too, so the next call starts after it.
      consume(lf == std::string_view::npos ? piece->size() : lf + 1);
      // Checked after appending, so a line is refused as soon as it passes maxLength, even when
      // its end would come in the next piece.
      if (line.size() > maxLength) return HttpFailure::BadResponse;
      if (lf != std::string_view::npos) {
        // A bare line feed is accepted as well as CRLF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return HttpFailure::None;
      }
    }
  }

  // Copies exactly count bytes, buffered ones first; for example, count 10 with 4 bytes buffered
  // takes those 4 and then up to 6 from the next read. An early end of stream gives ShortBody.
  HttpFailure readExact(std::uint64_t count, ByteBuffer& target) {
    while (count > 0) {
      HttpFailure failure = HttpFailure::None;
      const auto piece = next(failure);
      if (!piece) return failure;
      if (piece->empty()) return HttpFailure::ShortBody;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, piece->size()));
      target.append(piece->data(), take);
      consume(take);
      count -= take;
    }
    return HttpFailure::None;
  }

 private:
  // Calls recv again when a signal interrupts it; other errors and 0 go to the caller.
  ssize_t receive(char* into, std::size_t size) {
    ssize_t n;
    do n = ::recv(fd_, into, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
  }

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Both the pointer and the function it points to must be set; otherwise progress never stops the
// download.
bool progressSaysStop(const HttpRequest& request, int value) {
  return request.progress && *request.progress && (*request.progress)(value) < 0;
}

// Each chunk is a hex size line, the data and a closing line; for example, "1a;ext" gives 26
// bytes. The zero-size chunk ends the body.
HttpFailure readChunked(Receiver& in, const HttpRequest& request, ByteBuffer& target) {
  std::string line;
  for (std::size_t chunk = 0;; ++chunk) {
    if (HttpFailure f = in.readLine(line, kMaxChunkLine); f != HttpFailure::None) return f;
    std::string_view sizeText = line;
    // Extensions after ';' and trailing blanks are dropped before the digits are read.
    sizeText = sizeText.substr(0, sizeText.find(';'));
    while (!sizeText.empty() && (sizeText.back() == ' ' || sizeText.back() == '\t')) sizeText.remove_suffix(1);
    std::uint64_t size = 0;
    // At most 16 hex digits, so the value fits in 64 bits without overflow.
    if (sizeText.empty() || sizeText.size() > 16) return HttpFailure::BadResponse;
    for (char c : sizeText) {
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return HttpFailure::BadResponse;
      size = size * 16 + static_cast<std::uint64_t>(digit);
    }
    if (size == 0) return HttpFailure::None;  // trailers, if any, are not needed
    // Written as a subtraction so the check itself cannot overflow; the limit counts every byte in
    // target, including any that were there before the call.
    if (size > kMaxHttpBodyBytes - target.size()) return HttpFailure::BodyTooLarge;
    if (HttpFailure f = in.readExact(size, target); f != HttpFailure::None) return f;
    // Consumes the line end that follows the chunk data.
    if (HttpFailure f = in.readLine(line, kMaxChunkLine); f != HttpFailure::None) return f;
    // The total is unknown, so progress cycles through 20, 40 and 80 by chunk number.
    if (progressSaysStop(request, kChunkedSteps[chunk % std::size(kChunkedSteps)])) return HttpFailure::Aborted;
  }
}

HttpFailure readWithLength(Receiver& in, std::uint64_t length, const HttpRequest& request, ByteBuffer& target) {
  // Refused before anything is read when the announced length is over the limit.
  if (length > kMaxHttpBodyBytes) return HttpFailure::BodyTooLarge;
  // The announced length is only a promise: memory grows with what really arrives.
  target.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, kReceiveBufferSize * 16)));
  std::uint64_t received = 0;
  while (received < length) {
    HttpFailure failure = HttpFailure::None;
    const auto piece = in.next(failure);
    if (!piece) return failure;
    if (piece->empty()) return HttpFailure::ShortBody;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length - received, piece->size()));
    target.append(piece->data(), take);
    in.consume(take);
    received += take;
    // Percent of the announced length; for example, 30000 of 120000 bytes reports 25. length is at
    // least 1 here, because the loop never runs when it is 0.
    if (progressSaysStop(request, static_cast<int>(received * 100 / length))) return HttpFailure::Aborted;
  }
  return HttpFailure::None;
}

// Used for a body with neither chunking nor a length: everything up to the peer's close is the
// body, so an early close looks the same as the end.
HttpFailure readUntilClose(Receiver& in, const HttpRequest& request, ByteBuffer& target) {
  for (std::size_t read = 0;; ++read) {
    HttpFailure failure = HttpFailure::None;
    const auto piece = in.next(failure);
    if (!piece) return failure;
    // Here the end of the stream is success, unlike in the other readers.
    if (piece->empty()) return HttpFailure::None;
    if (piece->size() > kMaxHttpBodyBytes - target.size()) return HttpFailure::BodyTooLarge;
    target.append(piece->data(), piece->size());
    in.consume(piece->size());
    if (progressSaysStop(request, kUntilCloseSteps[read % std::size(kUntilCloseSteps)])) return HttpFailure::Aborted;
  }
}

// Whether a 3xx status is followed: only for a GET, never for a POST.
bool followsRedirect(const HttpRequest& request, int status) {
  // A formBody means POST; 308 is not among the codes followed.
  return !request.formBody && (status == 301 || status == 302 || status == 303 || status == 307);
}

}  // namespace

// Headers go in a fixed order: request line, Accept, Connection, Host, User-Agent, extra headers,
// Authorization, then either the form headers or the blank line. Host is sent without the port.
std::string buildRequestBytes(const HttpUrl& url, const HttpRequest& request) {
  const std::string& extraHeaders = request.extraHeaders;
  std::string head = (request.formBody ? "POST " : "GET ") + url.path + " HTTP/1.1\r\n";
  head += "Accept: */*\r\n";
  head += "Connection: close\r\n";
  head += "Host: " + url.host + "\r\n";
  head += std::string("User-Agent: ") + kHttpUserAgent + "\r\n";
  // Each extra header on its own line, whatever line ends the caller used.
  std::size_t start = 0;
  while (start < extraHeaders.size()) {
    std::size_t end = extraHeaders.find('\n', start);
    if (end == std::string::npos) end = extraHeaders.size();
    std::string line = extraHeaders.substr(start, end - start);
    // Carriage returns are removed anywhere in the line and empty lines are skipped, so a stray
    // blank line cannot end the head early.
    std::erase(line, '\r');
    if (!line.empty()) head += line + "\r\n";
    start = end + 1;
  }
  // Credentials in the address go out as Basic authorization: user:password in Base64.
  if (url.hasCredentials) head += "Authorization: Basic " + base64Encode(url.user + ":" + url.password) + "\r\n";
  if (request.formBody) {
    head += "Content-Type: application/x-www-form-urlencoded\r\n";
    // The blank line follows Content-Length at once, so the form body starts right after the head.
    head += "Content-Length: " + std::to_string(request.formBody->size()) + "\r\n\r\n";
    return head + *request.formBody;
  }
  head += "\r\n";
  return head;
}

// Works in order: resolve, connect, send, read and parse the head, then act on the status. Each
// failure returns at once with the outcome filled in so far.
HttpExchange socketExchange(const HttpUrl& url, const HttpRequest& request, HttpHostCache& hosts,
                            ByteBuffer& target) {
  HttpExchange exchange;
  HttpOutcome& outcome = exchange.outcome;
  const auto address = hosts.resolve(url.host);
  if (!address) {
    outcome = failed(HttpFailure::UnknownHost, url.host);
    return exchange;
  }
  SocketHandle socket;
  std::string detail;
  if (HttpFailure f = connectTo(*address, url.port, request.timeouts, socket, outcome.connectAttempts, detail);
      f != HttpFailure::None) {
    // failed() resets connectAttempts, so the count is saved and put back.
    const int attempts = outcome.connectAttempts;
    outcome = failed(f, detail);
    outcome.connectAttempts = attempts;
    return exchange;
  }
  const std::string bytes = buildRequestBytes(url, request);
  // kMaxSendPiece is passed as the largest piece for each write.
  if (!sendAll(socket.get(), bytes.data(), bytes.size(), kMaxSendPiece)) {
    outcome.failure = failureFromErrno(HttpFailure::SendFailed);
    return exchange;
  }

  Receiver in(socket.get());
  std::string headText;
  if (HttpFailure f = in.readHead(headText); f != HttpFailure::None) {
    outcome.failure = f;
    return exchange;
  }
  const auto response = parseResponseHead(headText);
  if (!response) {
    outcome.failure = HttpFailure::BadResponse;
    // Only the status line goes into detail, so no header values reach the message.
    outcome.detail = headText.substr(0, headText.find("\r\n"));
    return exchange;
  }
  outcome.status = response->status;
  // Every 3xx ends here; one that is followed only reports its target, and its body is never read.
  if (response->status >= 300 && response->status < 400) {
    const auto location = response->field("Location");
    if (!followsRedirect(request, response->status) || !location || location->empty()) {
      outcome.failure = HttpFailure::RedirectFailed;
      return exchange;
    }
    // Location may be relative and is resolved against url; for example, "next" from /a/b gives
    // /a/next.
    exchange.redirectTo = resolveLocation(url, *location);
    return exchange;
  }
  if (response->status != 200) {
    // Below 100, other 1xx and 2xx answers and every error: the body is never read.
    outcome.failure = HttpFailure::Status;
    outcome.detail = response->reason;
    return exchange;
  }

  HttpFailure bodyFailure;
  // Chunked takes precedence over Content-Length; a Content-Length that is present but not a
  // decimal number gives BadResponse instead of being ignored.
  if (response->isChunked())
    bodyFailure = readChunked(in, request, target);
  else if (response->field("Content-Length"))
    bodyFailure = response->contentLength() ? readWithLength(in, *response->contentLength(), request, target)
                                            : HttpFailure::BadResponse;
  else
    bodyFailure = readUntilClose(in, request, target);
  outcome.failure = bodyFailure;
  return exchange;
}

}  // namespace ostrel
