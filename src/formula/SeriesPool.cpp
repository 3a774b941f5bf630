#include "formula/SeriesPool.h"

#include <algorithm>

namespace ostrel {

namespace {
constexpr std::size_t kFreeBlocksKept = 4;
}

float* SeriesPool::allocate(std::size_t bytes) {
  for (auto& b : blocks_) {
    if (!b.inUse && b.capacity >= bytes) {
      b.inUse = true;
      b.used = bytes;
      return b.buffer.get();
    }
  }
  Block b;
  // At least one float so that every block has its own address.
  b.buffer = std::make_unique_for_overwrite<float[]>(std::max<std::size_t>(1, (bytes + sizeof(float) - 1) / sizeof(float)));
  b.used = b.capacity = bytes;
  b.inUse = true;
  blocks_.push_back(std::move(b));
  return blocks_.back().buffer.get();
}

void SeriesPool::collect(std::span<const float* const> referenced) {
  std::size_t free = 0;
  for (auto& b : blocks_) {
    if (b.inUse) b.inUse = std::find(referenced.begin(), referenced.end(), b.buffer.get()) != referenced.end();
    if (!b.inUse) ++free;
  }
  if (free < kFreeBlocksKept) return;
  blocks_.erase(std::remove_if(blocks_.begin() + 1, blocks_.end(), [](const Block& b) { return !b.inUse; }), blocks_.end());
}

std::size_t SeriesPool::blocksInUse() const {
  return static_cast<std::size_t>(std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.inUse; }));
}

}  // namespace ostrel
