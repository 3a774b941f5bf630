#pragma once
// What the fuzz targets share: a data source that answers with the fuzzer's bytes, a data
// root in a private temporary directory, the side panels' reading of bars and ticks, and
// a loopback peer that answers every TCP connection with the bytes of the current input.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "market/CapitalFlow.h"
#include "market/Chips.h"
#include "market/DataFile.h"
#include "market/DataTree.h"
#include "net/ByteBuffer.h"
#include "net/DataSource.h"
#include "net/Socket.h"

namespace ostrel::fuzz {

// Every synchronous request is answered with the same bytes, as the connection hands
// them on (begin, end and the body); queued requests fail at once.
class FixedSource : public DataSource {
 public:
  FixedSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool request(std::uint16_t, std::uint32_t, std::uint32_t, std::uint32_t, ByteBuffer& target) override {
    target.clear();
    target.append(data_, size_);
    return true;
  }
  bool queueRequest(std::uint32_t code, std::uint32_t id, std::uint32_t, std::uint32_t, CompletionCallback callback,
                    void* user) override {
    (void)code;
    callback(id, user, nullptr, false);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A fresh temporary directory with a data folder in it; the same one for the whole run
// (files left by one input are removed by the harness).
inline const std::string& scratchDataRoot() {
  static const std::string root = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostrel-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    if (!DataTree(pattern + "/hqdata").ensureDirectories()) std::abort();
    return pattern;
  }();
  return root;
}
inline DataTree scratchTree() { return DataTree(scratchDataRoot() + "/hqdata"); }

// The chip panels' bucket width is this share of the chart's price range.
inline constexpr double kChipStepOfRange = 0.003;
inline constexpr int kRecentChipBars = 60;
inline constexpr float kCirculatingTenThousands = 50000;

// The chip distribution of the bars as the side panels compute it.
inline void chipsOf(const std::vector<KBar>& bars) {
  if (bars.empty()) return;
  float lower = bars.front().low, upper = bars.front().high;
  for (const KBar& bar : bars) {
    lower = std::min(lower, bar.low);
    upper = std::max(upper, bar.high);
  }
  const double step = (static_cast<double>(upper) - lower) * kChipStepOfRange;
  const int end = static_cast<int>(bars.size()) - 1;
  if (const auto chips = computeChips(bars, end, 0, chipShares(kCirculatingTenThousands), step)) {
    profitRatio(chips->buckets, bars.back().close);
    averageCost(chips->buckets);
    costRange(chips->buckets, 0.9);
  }
  computeRecentChips(bars, end, kRecentChipBars, step);
}

// The capital-flow panels' series of the ticks.
inline void capitalFlowOf(const std::vector<TickRecord>& ticks) {
  buildCapitalSeries(ticks);
  buildBigTradeSeries(ticks);
  buildTradeCountSeries(ticks);
  buildOrderSizeStats(ticks);
  buildBidAskSeries(ticks);
}

inline void writeInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  ::unlink(path.c_str());
  if (!writeWholeFile(path, data, size)) std::abort();
}

// Listens on 127.0.0.1 (a free port) and serves connections one at a time on its own
// thread: reads the request (the clients send it in one piece), writes the answer and
// closes, so the client sees the whole answer and then the end of the stream. Nothing
// waits for the client, which keeps the thread switches per input few.
class LoopbackPeer {
 public:
  LoopbackPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    port_ = ntohs(address.sin_port);
    std::thread([this] { serve(); }).detach();
  }

  std::uint16_t port() const { return port_; }
  void setAnswer(const void* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    answer_.assign(bytes, bytes + size);
  }

 private:
  // A client that stops reading must not hold the peer for long.
  static constexpr int kPeerTimeoutMs = 2000;
  static constexpr std::size_t kSendPiece = 65536;

  void serve() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      setSocketTimeouts(fd, kPeerTimeoutMs);
      char buffer[8192];
      (void)::recv(fd, buffer, sizeof buffer, 0);
      std::vector<std::uint8_t> answer;
      {
        std::lock_guard lock(mutex_);
        answer = answer_;
      }
      sendAll(fd, answer.data(), answer.size(), kSendPiece);
      ::close(fd);
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::uint8_t> answer_;
};

}  // namespace ostrel::fuzz
