#include "server/handlers/CompressedBodies.h"

#include <sodium.h>

#include <cstring>

namespace ostrel {
namespace {

// Stock replies are compressed at zlib's fastest level: on market data it gives bodies
// a few percent larger at up to twice the speed.
constexpr int kFastestLevel = 1;

}  // namespace

// Without a working libsodium nothing is kept.
CompressedBodies::CompressedBodies(std::size_t maxBytes) : maxBytes_(sodium_init() >= 0 ? maxBytes : 0) {}

std::size_t CompressedBodies::DigestHash::operator()(const Digest& digest) const {
  std::size_t value = 0;
  std::memcpy(&value, digest.data(), sizeof value);
  return value;
}

QuoteReply CompressedBodies::zlib(std::uint32_t begin, std::uint32_t end, const std::vector<std::uint8_t>& body) {
  if (maxBytes_ == 0) return QuoteReply::zlib(begin, end, body, kFastestLevel);
  Digest digest{};
  crypto_generichash(digest.data(), digest.size(), body.data(), body.size(), nullptr, 0);
  if (auto packed = find(digest)) return QuoteReply::encoded(kEncodingZlib, begin, end, std::move(packed));
  QuoteReply reply = QuoteReply::zlib(begin, end, body, kFastestLevel);
  if (reply.body && reply.encoding == kEncodingZlib) keep(digest, reply.body);
  return reply;
}

CompressedBodies::Packed CompressedBodies::find(const Digest& digest) {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(digest);
  if (found == index_.end()) return nullptr;
  recent_.splice(recent_.begin(), recent_, found->second);
  return found->second->packed;
}

void CompressedBodies::keep(const Digest& digest, const Packed& packed) {
  if (packed->size() > maxBytes_) return;
  std::lock_guard lock(mutex_);
  // Two requests may compress the same new body at once; the first kept stays.
  if (index_.contains(digest)) return;
  recent_.push_front(Entry{digest, packed});
  index_.emplace(digest, recent_.begin());
  bytes_ += packed->size();
  while (bytes_ > maxBytes_) {
    const Entry& oldest = recent_.back();
    bytes_ -= oldest.packed->size();
    index_.erase(oldest.digest);
    recent_.pop_back();
  }
}

std::size_t CompressedBodies::keptBytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t CompressedBodies::keptBodies() const {
  std::lock_guard lock(mutex_);
  return recent_.size();
}

}  // namespace ostrel
