#pragma once
// Compressed reply bodies kept by their content. Cold clients ask for the same stocks'
// whole bars and ticks again and again, and compressing them is most of what the server
// spends; a body met again is looked up by its digest instead. The digest (BLAKE2b, 256
// bits) covers the whole body, so whatever decided the body (the file, the session's
// cutoff, the requested range) a different body never gets another's bytes. The least
// recently used bodies go first once their compressed bytes pass the bound.
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "server/quote/QuoteServer.h"

namespace ostrel {

class CompressedBodies {
 public:
  static constexpr std::size_t kDefaultMaxBytes = 64u << 20;

  // With maxBytes 0 nothing is kept and every body is compressed afresh.
  explicit CompressedBodies(std::size_t maxBytes = kDefaultMaxBytes);

  // The reply QuoteReply::zlib makes of body.
  QuoteReply zlib(std::uint32_t begin, std::uint32_t end, const std::vector<std::uint8_t>& body);

  std::size_t keptBytes() const;
  std::size_t keptBodies() const;

 private:
  using Digest = std::array<std::uint8_t, 32>;
  struct DigestHash {
    std::size_t operator()(const Digest& digest) const;
  };
  using Packed = std::shared_ptr<const std::vector<std::uint8_t>>;
  struct Entry {
    Digest digest;
    Packed packed;
  };

  Packed find(const Digest& digest);
  void keep(const Digest& digest, const Packed& packed);

  const std::size_t maxBytes_;
  mutable std::mutex mutex_;
  std::list<Entry> recent_;  // most recently used first
  std::unordered_map<Digest, std::list<Entry>::iterator, DigestHash> index_;
  std::size_t bytes_ = 0;
};

}  // namespace ostrel
