#include "formula/SeriesPool.h"

#include <algorithm>

namespace ostrel {

float* SeriesPool::take(Block& b, std::size_t bytes) {
  if (b.capacity < bytes) {
    // At least one float so that every block has its own address.
    b.buffer = std::make_unique_for_overwrite<float[]>(std::max<std::size_t>(1, (bytes + sizeof(float) - 1) / sizeof(float)));
    b.capacity = bytes;
    ++buffersCreated_;
  }
  b.used = bytes;
  b.inUse = true;
  return b.buffer.get();
}

float* SeriesPool::allocate(std::size_t bytes) {
  Block* tooSmall = nullptr;
  for (auto& b : blocks_) {
    if (b.inUse) continue;
    if (b.capacity >= bytes) return take(b, bytes);
    if (!tooSmall) tooSmall = &b;
  }
  // Growing a free block rather than adding one keeps the pool at the number of series
  // alive at once when the bar count grows.
  if (tooSmall) return take(*tooSmall, bytes);
  blocks_.emplace_back();
  return take(blocks_.back(), bytes);
}

void SeriesPool::collect(std::span<const float* const> referenced) {
  for (auto& b : blocks_)
    if (b.inUse) b.inUse = std::find(referenced.begin(), referenced.end(), b.buffer.get()) != referenced.end();
}

void SeriesPool::reset() {
  for (auto& b : blocks_) b.inUse = false;
}

bool SeriesPool::isFreeBlock(const float* buffer) const {
  return std::any_of(blocks_.begin(), blocks_.end(),
                     [&](const Block& b) { return !b.inUse && b.buffer.get() == buffer; });
}

std::size_t SeriesPool::blocksInUse() const {
  return static_cast<std::size_t>(std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.inUse; }));
}

}  // namespace ostrel
