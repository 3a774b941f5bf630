#pragma once
// The quote-server client of one session: two connections for synchronous requests and
// a pool of download workers serving queued ones.
#include <cstdint>
#include <string>

#include "net/DataSource.h"
#include "net/DownloadPool.h"
#include "net/QuoteConnection.h"
#include "net/TaskQueue.h"

namespace ostrel {

class QuoteService : public DataSource {
 public:
  // The session's service, created at the first call from the quote host and port
  // settings (copied; later changes do not reach it). Lives until destroy().
  static QuoteService* instance();
  static void destroy();

  // A service on an explicit endpoint with its own workers (processors + 1 by default).
  QuoteService(std::string host, std::uint16_t port, int workerCount = DownloadPool::defaultWorkerCount());
  ~QuoteService() override;
  QuoteService(const QuoteService&) = delete;
  QuoteService& operator=(const QuoteService&) = delete;

  // Runs on the primary connection, or on the secondary one while the primary is busy.
  bool request(std::uint16_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end,
               ByteBuffer& target) override;
  bool queueRequest(std::uint32_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end,
                    CompletionCallback callback, void* user) override;

  // Round-trip milliseconds of one probe exchange on a temporary connection, or -1.
  static int probeServer(const std::string& host, std::uint16_t port);

  // Stops both synchronous connections (a receive in progress fails at once) and the
  // worker pool, answering every waiting task. The destructor does this too.
  void shutdown();

  const std::string& host() const { return host_; }
  std::uint16_t port() const { return port_; }
  std::size_t workerCount() const { return pool_.size(); }
  QuoteConnection& primaryConnection() { return primary_; }
  QuoteConnection& secondaryConnection() { return secondary_; }
  // How the server answered the session's exchanges lately (Offline after shutdown).
  LinkState linkState() const { return health_.state(); }

 private:
  std::string host_;
  std::uint16_t port_;
  LinkHealth health_;  // before the connections and the pool that record into it
  QuoteConnection primary_;
  QuoteConnection secondary_;
  TaskQueue queue_;
  DownloadPool pool_;
};

}  // namespace ostrel
