#pragma once
// The blocks behind every series of one formula evaluation. Blocks are recycled from line
// to line: a block is free again once no stored variable and no collected output refers
// to it.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace ostrel {

class SeriesPool {
 public:
  // The first free block of at least that many bytes, else a new block of exactly that
  // size. The contents are not cleared.
  float* allocate(std::size_t bytes);
  // Frees every block whose buffer is not in referenced; when four or more are free, the
  // free ones other than the first block are deleted.
  void collect(std::span<const float* const> referenced);
  // Deletes every block.
  void reset() { blocks_.clear(); }

  std::size_t blockCount() const { return blocks_.size(); }
  std::size_t blocksInUse() const;

 private:
  struct Block {
    std::unique_ptr<float[]> buffer;
    std::size_t used = 0;
    std::size_t capacity = 0;
    bool inUse = false;
  };
  std::vector<Block> blocks_;
};

}  // namespace ostrel
