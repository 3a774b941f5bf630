/*
 * Runs the feed port. start opens an IPv4 listening socket and an accept thread, and the accept
 * thread gives each connection its own thread running serve, with at most kMaxConnections at once.
 * serve checks the token line first. After that it hands header rows, snapshot rows and "close" to
 * the one FeedDay under dayMutex_, so the batches of different connections never mix their writes.
 * A batch's replies are sent only after its flush. stop shuts every socket so the blocked accept4
 * and recv calls return, then joins every thread.
 */
#include "server/feed/FeedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "market/DataFile.h"
#include "market/import/FeedRow.h"
#include "net/Socket.h"

namespace ostrel {
namespace {

// After each batch, an unfinished line longer than this ends the connection.
constexpr std::size_t kMaxLine = 64 * 1024;
// Draining already-queued bytes stops once the buffer reaches this size, so one batch can pass it
// by at most one chunk.
constexpr std::size_t kMaxBatch = 8 * 1024 * 1024;
// The receive timeout before the token arrives: a recv that waits this long fails, and serve
// returns.
constexpr int kTokenSeconds = 10;
// Connections over this count are closed by acceptLoop without a reply.
constexpr std::size_t kMaxConnections = 16;

// Returns a view into the same text, so it must not outlive the buffer it points into.
std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Every byte of the text in one piece, through the project's socket sender.
bool sendAll(int fd, const std::string& text) { return ostrel::sendAll(fd, text.data(), text.size(), text.size()); }

// With 0 seconds, SO_RCVTIMEO lets recv wait without limit; a failing setsockopt is ignored.
void setReceiveTimeout(int fd, int seconds) {
  timeval timeout{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

// OR-ing 0x20 only folds the case of ASCII letters here, since every letter of "close" has that
// bit set, so "CLOSE" and "Close" also match.
bool isCloseLine(std::string_view line) {
  return line.size() == 5 && std::equal(line.begin(), line.end(), "close",
                                        [](char a, char b) { return (a | 0x20) == b; });
}

}  // namespace

// Only the first line counts; without a newline, find gives npos and the whole file is taken.
std::string readFeedToken(const std::string& path, std::string& error) {
  const auto bytes = readWholeFile(path);
  if (!bytes) {
    error = "cannot read the token file " + path;
    return {};
  }
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const std::string token(withoutBlanks(text.substr(0, text.find('\n'))));
  if (token.empty()) error = "the token file " + path + " holds no token";
  return token;
}

FeedServer::FeedServer(DataTree tree, std::string token) : token_(std::move(token)), day_(std::move(tree)) {}

FeedServer::~FeedServer() { stop(); }

bool FeedServer::tokenMatches(const std::string& offered) const {
  // Both sides hashed to one length first, so neither the comparison nor its time tells
  // how much of the token was right, nor its length.
  unsigned char expected[crypto_generichash_BYTES], given[crypto_generichash_BYTES];
  crypto_generichash(expected, sizeof expected, reinterpret_cast<const unsigned char*>(token_.data()), token_.size(),
                     nullptr, 0);
  crypto_generichash(given, sizeof given, reinterpret_cast<const unsigned char*>(offered.data()), offered.size(),
                     nullptr, 0);
  // An empty configured token matches nothing, so such a server refuses every peer.
  return !token_.empty() && sodium_memcmp(expected, given, sizeof expected) == 0;
}

bool FeedServer::start(std::uint16_t port, const std::string& bindAddress, std::string& error) {
  // sodium_init must succeed before tokenMatches calls crypto_generichash; it returns 1 when
  // already initialised, which passes.
  if (sodium_init() < 0) return error = "cannot start libsodium", false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, bindAddress.c_str(), &address.sin_addr) != 1)
    return error = "not an IPv4 address: " + bindAddress, false;
  // A failed socket call is caught by the combined test below. SO_REUSEADDR lets a restart bind a
  // port still in TIME_WAIT.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0) {
    error = "cannot listen on " + bindAddress + ":" + std::to_string(port);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  // With port 0 the kernel chooses the port; getsockname reads it back so port() reports the real
  // one.
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return true;
}

void FeedServer::stop() {
  // Returns at once when never started or already stopped, so the destructor can follow an
  // explicit stop.
  if (listenFd_ < 0) return;
  {
    std::lock_guard lock(connectionsMutex_);
    stopping_ = true;
    // Shutting down rather than closing wakes the thread's recv with 0, so the thread closes its
    // own fd. Finished connections are skipped because their fd is closed and its number may be
    // reused.
    for (const auto& connection : connections_)
      if (!connection->done) ::shutdown(connection->fd, SHUT_RDWR);
  }
  ::shutdown(listenFd_, SHUT_RDWR);
  // The shutdown above makes accept4 fail, so acceptLoop returns.
  acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  // Joined without the lock: the accept thread has ended, and each connection thread needs
  // connectionsMutex_ to mark itself done.
  for (const auto& connection : connections_) connection->thread.join();
  connections_.clear();
}

void FeedServer::acceptLoop() {
  while (true) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Transient errors retry; any other failure, including the one stop causes, ends the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::lock_guard lock(connectionsMutex_);
    // A poller connects again and again: the threads of connections that ended are joined.
    std::erase_if(connections_, [](const std::unique_ptr<Connection>& connection) {
      if (!connection->done) return false;
      connection->thread.join();
      return true;
    });
    if (stopping_ || connections_.size() >= kMaxConnections) {
      ::close(fd);
      if (stopping_) return;
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    // The raw pointer stays valid because a Connection is erased only after its thread has been
    // joined.
    Connection* self = connection.get();
    connection->thread = std::thread([this, self] {
      serve(self->fd);
      // The close and the done flag change together under the lock, so stop never shuts down an fd
      // that is already closed.
      std::lock_guard done(connectionsMutex_);
      ::close(self->fd);
      self->done = true;
    });
    connections_.push_back(std::move(connection));
  }
}

void FeedServer::serve(int fd) {
  setReceiveTimeout(fd, kTokenSeconds);
  bool authenticated = false;
  std::optional<FeedHeader> header;
  std::string buffer;
  char chunk[16384];
  while (true) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed; any other error, including the token timeout, ends serve.
    if (n <= 0) return;
    buffer.append(chunk, static_cast<std::size_t>(n));
    // What has already arrived joins this batch, so a poll of the whole market is written
    // with one flush.
    while (buffer.size() < kMaxBatch) {
      // MSG_DONTWAIT takes only what is already queued and never waits.
      const ssize_t more = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (more <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(more));
    }

    std::string replies;
    std::size_t accepted = 0;  // replies "OK" that still wait for the flush
    std::size_t lineStart = 0;
    // One lock covers the batch's lines and its flush.
    std::unique_lock lock(dayMutex_);
    // Only whole lines are handled. A trailing partial line stays in buffer, and the erase below
    // keeps it for the next recv.
    for (std::size_t newline; (newline = buffer.find('\n', lineStart)) != std::string::npos; lineStart = newline + 1) {
      const std::string_view line = withoutBlanks(std::string_view(buffer).substr(lineStart, newline - lineStart));
      if (!authenticated) {
        // Any first line other than a matching TOKEN ends the connection.
        if (!line.starts_with("TOKEN ") || !tokenMatches(std::string(withoutBlanks(line.substr(6))))) {
          lock.unlock();
          std::fprintf(stderr, "ostrel-server: feed peer refused: bad token\n");
          sendAll(fd, "ERR bad token\n");
          return;
        }
        authenticated = true;
        setReceiveTimeout(fd, 0);  // a poller may keep its connection for the whole session
        replies += "OK\n";
        continue;
      }
      if (isCloseLine(line)) {
        std::string error;
        replies += day_.closeAll(error) ? "OK\n" : "ERR " + error + "\n";
        continue;
      }
      // Until a header is held, each line is parsed as a header, and a refused one leaves it
      // unset. Later, a line starting with "code" replaces the header only when its parse gives
      // the variant's alternative 0.
      if (!header || (line.starts_with("code") && FeedHeader::parse(line).index() == 0)) {
        auto parsed = FeedHeader::parse(line);
        if (auto* error = std::get_if<std::string>(&parsed)) {
          replies += "ERR " + *error + "\n";
        } else {
          header = std::get<FeedHeader>(std::move(parsed));
          replies += "OK\n";
        }
        continue;
      }
      auto row = header->row(line);
      std::optional<std::string> refusal;
      if (auto* error = std::get_if<std::string>(&row)) refusal = *error;
      else refusal = day_.take(std::get<QuoteSnapshot>(row));
      if (refusal) {
        replies += "ERR " + *refusal + "\n";
      } else {
        replies += "OK\n";
        // Only taken snapshots count; close flushes by itself, and header lines write nothing.
        ++accepted;
      }
    }
    buffer.erase(0, lineStart);
    if (std::string error; accepted > 0 && !day_.flush(error)) {
      std::fprintf(stderr, "ostrel-server: feed: %s\n", error.c_str());
      std::string failed;
      // Every "OK" of the batch, whatever line it answered, becomes the flush error, and ERR lines
      // stay. For example, "OK\nERR x\nOK\n" becomes "ERR e\nERR x\nERR e\n".
      for (std::size_t start = 0; start < replies.size();) {
        const std::size_t end = replies.find('\n', start);
        const std::string_view reply(replies.data() + start, end - start);
        failed += reply == "OK" ? "ERR " + error + "\n" : std::string(reply) + "\n";
        start = end + 1;
      }
      replies = std::move(failed);
    }
    // The lock is released before sending, so a slow peer does not hold up the other connections.
    lock.unlock();
    if (!replies.empty() && !sendAll(fd, replies)) return;
    if (buffer.size() > kMaxLine) {
      sendAll(fd, "ERR line too long\n");
      return;
    }
  }
}

}  // namespace ostrel
