#pragma once
// The blocks behind every series of one formula evaluation. Blocks are recycled from line
// to line: a block is free again once no stored variable and no collected output refers
// to it. They are also kept from one computation to the next, so that a recomputation
// writes into memory that is already mapped instead of allocating and faulting in fresh
// pages for every intermediate series.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace ostrel {

class SeriesPool {
 public:
  // The first free block of at least that many bytes; else a free block grown to that
  // size; else a new block of exactly that size. The contents are not cleared.
  float* allocate(std::size_t bytes);
  // Frees every block whose buffer is not in referenced; the buffers stay for reuse.
  void collect(std::span<const float* const> referenced);
  // Frees every block for the next computation, keeping the buffers.
  void reset();

  // True for the buffer of a block that is not in use: anything still referring to it
  // refers to memory the next allocation may overwrite.
  bool isFreeBlock(const float* buffer) const;

  std::size_t blockCount() const { return blocks_.size(); }
  std::size_t blocksInUse() const;
  // How many buffers the pool has obtained from the heap over its life.
  std::size_t buffersCreated() const { return buffersCreated_; }

 private:
  struct Block {
    std::unique_ptr<float[]> buffer;
    std::size_t used = 0;
    std::size_t capacity = 0;
    bool inUse = false;
  };
  float* take(Block& b, std::size_t bytes);
  std::vector<Block> blocks_;
  std::size_t buffersCreated_ = 0;
};

}  // namespace ostrel
