/*
 * A TCP server that gives each accepted connection its own thread, which reads one fixed-size
 * request header, finds the entry registered for its code and writes at most one reply before the
 * socket is shut. start() binds and listens, then runs acceptLoop on a thread of its own; that
 * loop applies the total and per-address limits under stateMutex and reaps finished threads as it
 * goes. Handlers sit in a map of shared entries under handlersMutex, so a connection keeps the
 * entry it fetched even if it is replaced meanwhile. stop() sets stopping, shuts every socket down
 * to wake blocked calls, then joins the accept thread before the connection threads.
 */
#include "server/quote/QuoteServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "net/RequestCodes.h"
#include "net/Socket.h"
#include "server/quote/SocketDeadline.h"

namespace ostrel {
namespace {

// The piece size handed to sendAllBefore for every send here, 1 << 20 = 1048576 bytes.
constexpr std::size_t kSendPiece = 1 << 20;
// Connects arrive in bursts (a client's workers start together, many clients log in at
// once); a short accept queue drops their SYNs and costs each a retransmission of 1 s or
// more. The kernel caps this at net.core.somaxconn.
constexpr int kListenBacklog = SOMAXCONN;

// Used only for the verbose log; any encoding byte other than the two known ones is logged as raw.
const char* encodingName(std::uint8_t encoding) {
  switch (encoding) {
    case kEncodingPlain:
      return "plain";
    case kEncodingZlib:
      return "zlib";
    default:
      return "raw";
  }
}

}  // namespace

// No body, so answer() sends just a header with body length 0.
QuoteReply QuoteReply::nothingNew(std::uint32_t begin, std::uint32_t end) {
  QuoteReply reply;
  reply.begin = begin;
  reply.end = end;
  return reply;
}

QuoteReply QuoteReply::plain(std::uint32_t begin, std::uint32_t end, std::vector<std::uint8_t> body) {
  return encoded(kEncodingPlain, begin, end, std::make_shared<const std::vector<std::uint8_t>>(std::move(body)));
}

// compressBound gives the most compress2 can write, so the buffer is large enough; compress2 then
// sets length to the real size and the resize trims to it. If compression fails, the client gets
// an empty reply instead of a broken stream.
QuoteReply QuoteReply::zlib(std::uint32_t begin, std::uint32_t end, const std::vector<std::uint8_t>& body, int level) {
  uLongf length = compressBound(static_cast<uLong>(body.size()));
  std::vector<std::uint8_t> packed(length);
  if (compress2(packed.data(), &length, body.data(), static_cast<uLong>(body.size()), level) != Z_OK)
    return nothingNew(begin, end);
  packed.resize(length);
  return encoded(kEncodingZlib, begin, end, std::make_shared<const std::vector<std::uint8_t>>(std::move(packed)));
}

// The body pointer is moved in, so one prepared buffer can back any number of replies.
QuoteReply QuoteReply::encoded(std::uint8_t encoding, std::uint32_t begin, std::uint32_t end,
                               std::shared_ptr<const std::vector<std::uint8_t>> body) {
  QuoteReply reply;
  reply.begin = begin;
  reply.end = end;
  reply.encoding = encoding;
  reply.body = std::move(body);
  return reply;
}

bool QuoteServerConnection::sendReplyHeader(const ReplyHeader& header) {
  const auto bytes = encodeReplyHeader(header);
  return send(bytes.data(), bytes.size());
}

class QuoteServer::Impl {
 public:
  // setHandler and setRawHandler each fill one field and leave the other null; serve() checks raw
  // first.
  struct Entry {
    Handler handler;
    RawHandler raw;
  };
  // Owned by the connections list; its thread sets done as its last step, so reapFinished can join
  // it without waiting on a live request.
  struct Connection {
    SocketHandle socket;
    std::uint32_t address = 0;  // the peer's IPv4 address, network order
    std::thread thread;
    std::atomic<bool> done{false};
  };

  // The view a raw handler gets; each of its sends is bounded by the reply deadline fixed when the
  // request header arrived.
  class Peer : public QuoteServerConnection {
   public:
    Peer(Impl& server, int fd, Deadline deadline) : server_(server), fd_(fd), deadline_(deadline) {}
    bool send(const void* data, std::size_t size) override {
      return sendAllBefore(fd_, data, size, kSendPiece, deadline_);
    }
    // Takes stateMutex; stop() releases that lock before joining connection threads, so a handler
    // waiting here cannot hold stop up past the notify.
    bool waitForStop(std::chrono::milliseconds timeout) override {
      std::unique_lock lock(server_.stateMutex);
      return server_.stopCv.wait_for(lock, timeout, [&] { return server_.stopping; });
    }

   private:
    Impl& server_;
    int fd_;
    Deadline deadline_;
  };

  // A null entry removes the code, which is how removeHandler works.
  void setEntry(std::uint16_t code, std::shared_ptr<const Entry> entry) {
    std::lock_guard lock(handlersMutex);
    if (entry) {
      handlers[code] = std::move(entry);
    } else {
      handlers.erase(code);
    }
  }

  // Returns a copy of the shared pointer, so the entry stays alive for this connection even if the
  // code is replaced or removed while it runs.
  std::shared_ptr<const Entry> entryFor(std::uint16_t code) {
    std::lock_guard lock(handlersMutex);
    const auto it = handlers.find(code);
    return it == handlers.end() ? nullptr : it->second;
  }

  // The verbose flag is checked first, so a quiet server formats nothing.
  void log(const RequestHeader* request, const char* outcome, std::size_t bytes = 0) {
    if (!verbose.load()) return;
    if (request) {
      std::fprintf(stderr, "quote code=0x%x id=0x%x begin=%u end=%u: %s %zu bytes\n", request->code, request->id,
                   request->begin, request->end, outcome, bytes);
    } else {
      std::fprintf(stderr, "quote: %s\n", outcome);
    }
  }

  // The size check comes before the cast to the 32-bit header length field. Header and body share
  // one deadline; a zero-length body sends the header alone.
  void answer(int fd, const RequestHeader& request, const QuoteReply& reply, Deadline deadline) {
    const std::size_t size = reply.body ? reply.body->size() : 0;
    if (size > kMaxReplyBodySize) {
      log(&request, "reply too large, closed", size);
      return;
    }
    const auto header =
        encodeReplyHeader({reply.begin, reply.end, static_cast<std::uint32_t>(size), reply.encoding});
    if (!sendAllBefore(fd, header.data(), header.size(), kSendPiece, deadline) ||
        (size > 0 && !sendAllBefore(fd, reply.body->data(), size, kSendPiece, deadline))) {
      log(&request, "reply not taken in time, closed", size);
      return;
    }
    log(&request, size == 0 ? "nothing new" : encodingName(reply.encoding), size);
  }

  // requestTimeout counts from the start of serving, and the reply deadline only from once the
  // header is in. The order is raw entry, then handler, then the built-in probe, so a handler set
  // for REQ_SERVER_PROBE replaces the built-in answer.
  void serve(int fd, const QuoteServerLimits& limits) {
    setNoDelay(fd);
    std::uint8_t bytes[kRequestHeaderSize];
    if (!receiveAllBefore(fd, bytes, sizeof bytes, std::chrono::steady_clock::now() + limits.requestTimeout)) {
      log(nullptr, "malformed, missing or late request header, closed");
      return;
    }
    const RequestHeader request = decodeRequestHeader(bytes);
    const Deadline replyDeadline = std::chrono::steady_clock::now() + limits.replyTimeout;
    const auto entry = entryFor(request.code);
    try {
      if (entry && entry->raw) {
        Peer peer(*this, fd, replyDeadline);
        entry->raw(request, peer);
        log(&request, "raw handler");
      } else if (entry && entry->handler) {
        if (auto reply = entry->handler(request)) {
          answer(fd, request, *reply, replyDeadline);
        } else {
          log(&request, "declined, closed");
        }
      } else if (request.code == REQ_SERVER_PROBE) {
        // Built once and shared by every probe reply: kProbeBodySize zero bytes, with begin and
        // end 0.
        static const auto probeBody = std::make_shared<const std::vector<std::uint8_t>>(kProbeBodySize, 0);
        answer(fd, request, QuoteReply::encoded(kEncodingPlain, 0, 0, probeBody), replyDeadline);
      } else {
        log(&request, "unknown request code, closed");
      }
    } catch (...) {
      // A failing handler costs its own connection, never the server.
      log(&request, "handler failed, closed");
    }
  }

  // Joins and closes connections whose thread has ended. Caller holds stateMutex.
  void reapFinished() {
    // A connection whose done is set has finished its lambda, so the join returns promptly. The
    // per-address count drops with it and is erased at zero, so the map holds only addresses with
    // open connections.
    for (auto it = connections.begin(); it != connections.end();) {
      if ((*it)->done.load()) {
        (*it)->thread.join();
        const auto held = perAddress.find((*it)->address);
        if (held != perAddress.end() && --held->second == 0) perAddress.erase(held);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Whatever the load, this loop only accepts, counts and hands over: a connection over a
  // limit is closed here before any thread is made for it, so a flood costs an accept and
  // a close each and the connections of other hosts keep being accepted.
  void acceptLoop() {
    for (;;) {
      sockaddr_in peer{};
      socklen_t peerLength = sizeof peer;
      // Blocks without the lock; stop() shuts the listener down, which makes this return so the
      // stopping check below is reached.
      const int fd = ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
      std::unique_lock lock(stateMutex);
      // Checked under the lock, so a connection accepted while stop() runs is closed and never
      // served.
      if (stopping) {
        if (fd >= 0) ::close(fd);
        return;
      }
      if (fd < 0) {
        // An interrupted call or a peer that aborted before the accept is retried at once.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors or memory: back off briefly instead of spinning.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      // Reaped first so finished connections do not count against the limits below.
      reapFinished();
      const std::uint32_t address = peer.sin_addr.s_addr;
      const auto held = perAddress.find(address);
      // With the default 64 per address, a 65th connection from a host that already holds 64 is
      // closed here and counted as refused.
      if (connections.size() >= limits.maxConnections ||
          (held != perAddress.end() && held->second >= limits.maxConnectionsPerAddress)) {
        ::close(fd);
        ++refused;
        log(nullptr, connections.size() >= limits.maxConnections ? "too many open connections, closed"
                                                                 : "too many connections from one address, closed");
        continue;
      }
      ++accepted;
      // For a new address operator[] inserts 0, so its first connection counts as 1.
      ++perAddress[address];
      auto connection = std::make_unique<Connection>();
      connection->socket = SocketHandle(fd);
      connection->address = address;
      // The pointer stays valid because the unique_ptr remains in connections until the thread is
      // joined, in reapFinished or in stop.
      Connection* raw = connection.get();
      // The limits are copied at accept time, which is why setLimits only affects connections
      // accepted afterwards.
      raw->thread = std::thread([this, raw, limits = limits] {
        serve(raw->socket.get(), limits);
        // The peer sees the end of the reply now; the descriptor itself is closed when the
        // thread is joined, so stop() never shuts down a reused descriptor number.
        ::shutdown(raw->socket.get(), SHUT_RDWR);
        raw->done.store(true);
      });
      // Added while stateMutex is still held, and done is only read under that lock, so a thread
      // that finishes at once is still reaped correctly.
      connections.push_back(std::move(connection));
    }
  }

  std::mutex handlersMutex;
  std::map<std::uint16_t, std::shared_ptr<const Entry>> handlers;
  std::atomic<bool> verbose{false};
  std::atomic<std::size_t> accepted{0};
  std::atomic<std::size_t> refused{0};

  std::mutex stateMutex;
  std::condition_variable stopCv;
  bool stopping = false;
  bool running = false;
  QuoteServerLimits limits;
  SocketHandle listener;
  std::uint16_t port = 0;
  std::thread acceptThread;
  std::list<std::unique_ptr<Connection>> connections;
  std::unordered_map<std::uint32_t, std::size_t> perAddress;  // open connections by peer
};

QuoteServer::QuoteServer() : impl_(std::make_unique<Impl>()) {}

QuoteServer::~QuoteServer() { stop(); }

void QuoteServer::setHandler(std::uint16_t code, Handler handler) {
  impl_->setEntry(code, std::make_shared<const Impl::Entry>(Impl::Entry{std::move(handler), nullptr}));
}

void QuoteServer::setRawHandler(std::uint16_t code, RawHandler handler) {
  impl_->setEntry(code, std::make_shared<const Impl::Entry>(Impl::Entry{nullptr, std::move(handler)}));
}

void QuoteServer::removeHandler(std::uint16_t code) { impl_->setEntry(code, nullptr); }

void QuoteServer::setVerbose(bool verbose) { impl_->verbose.store(verbose); }

void QuoteServer::setLimits(const QuoteServerLimits& limits) {
  std::lock_guard lock(impl_->stateMutex);
  impl_->limits = limits;
}

// Fails when already running, when the address does not parse, or when socket, bind, listen or
// getsockname fails. getsockname reads back the bound port, so start(0) makes port() report the
// port the kernel picked.
bool QuoteServer::start(std::uint16_t port, const std::string& bindAddress) {
  std::lock_guard lock(impl_->stateMutex);
  if (impl_->running) return false;
  const auto address = parseIpv4(bindAddress);
  if (!address) return false;
  SocketHandle listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return false;
  const int on = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr = *address;
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return false;
  if (::listen(listener.get(), kListenBacklog) != 0) return false;
  socklen_t length = sizeof local;
  if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0) return false;

  impl_->listener = std::move(listener);
  impl_->port = ntohs(local.sin_port);
  impl_->stopping = false;
  impl_->running = true;
  // Both counters start again from zero on every start.
  impl_->accepted = 0;
  impl_->refused = 0;
  // Holds the raw Impl pointer; impl_ lives as long as the server, and the destructor calls
  // stop(), which joins this thread.
  impl_->acceptThread = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
  return true;
}

void QuoteServer::stop() {
  Impl& s = *impl_;
  {
    std::lock_guard lock(s.stateMutex);
    if (!s.running) return;
    s.stopping = true;
    // Wakes the accept call; connections are woken from their receives and sends.
    ::shutdown(s.listener.get(), SHUT_RDWR);
    // shutdown, not close, so each descriptor number stays owned until its thread is joined.
    for (auto& connection : s.connections) ::shutdown(connection->socket.get(), SHUT_RDWR);
  }
  // Wakes raw handlers blocked in waitForStop; their predicate now sees stopping.
  s.stopCv.notify_all();
  s.acceptThread.join();
  // No new connection arrives now; join the rest without the lock (their handlers may
  // be waiting for it in waitForStop).
  std::list<std::unique_ptr<Impl::Connection>> connections;
  {
    std::lock_guard lock(s.stateMutex);
    // Taken out under the lock, then joined without it.
    connections.swap(s.connections);
  }
  for (auto& connection : connections) connection->thread.join();
  std::lock_guard lock(s.stateMutex);
  // Every connection is joined, so the per-address counts are cleared; running false allows
  // start() again.
  s.perAddress.clear();
  s.listener.close();
  s.running = false;
}

bool QuoteServer::running() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->running;
}

std::uint16_t QuoteServer::port() const {
  std::lock_guard lock(impl_->stateMutex);
  return impl_->port;
}

// An atomic read, so it takes no lock.
std::size_t QuoteServer::acceptedConnections() const { return impl_->accepted.load(); }

std::size_t QuoteServer::refusedConnections() const { return impl_->refused.load(); }

}  // namespace ostrel
