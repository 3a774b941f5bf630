#pragma once
// The index over the sector blocks that list views read: headings, blocks with their
// members, each stock's blocks and each block's member count. It is rebuilt from the
// block lists only while nobody reads it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "market/BlockManager.h"
#include "platform/ProcessObjects.h"

namespace ostrel {

struct BlockIndex {
  struct Block {
    std::string name;
    std::vector<StockId> members;
  };
  std::map<std::int32_t, std::string> headings;
  std::map<std::int32_t, Block> blocks;
  std::map<StockId, std::vector<std::int32_t>> blocksOfStock;
  std::map<std::int32_t, int> memberCount;
};

class BlockDirectory {
 public:
  static constexpr int kTeardownRank = teardown_rank::kBlockDirectory;
  static BlockDirectory* instance() { return ProcessObject<BlockDirectory>::instance(); }
  static void destroy() { ProcessObject<BlockDirectory>::destroy(); }

  // New block lists to index; the index is rebuilt at the next acquire without readers.
  void setBlockData(std::shared_ptr<const BlockData> data);
  void markStale();
  // Counts one more reader (rebuilding first when stale and unread). Pair with release().
  const BlockIndex& acquire();
  void release();
  void rebuild();

 private:
  void rebuildLocked();

  std::mutex mutex_;
  std::shared_ptr<const BlockData> data_;
  BlockIndex index_;
  bool stale_ = true;
  int readers_ = 0;
};

}  // namespace ostrel
