#pragma once
// Sector blocks and their members: groups.blk is the block download stored as received.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "market/StockId.h"
#include "net/ByteBuffer.h"
#include "net/DataSource.h"

namespace ostrel {

struct BlockRecord {
  std::int32_t id;   // low 24 bits 0: a heading over a group of blocks
  std::string name;  // GBK
};

struct BlockMember {
  StockId stock;
  std::int32_t block;
};

struct BlockData {
  std::vector<BlockRecord> blocks;
  std::vector<BlockMember> members;
};

inline bool isBlockHeading(std::int32_t blockId) { return (blockId & 0xFFFFFF) == 0; }

// Parses the groups.blk layout; nothing when even the header is short. Short block
// records are skipped and member records stop at the end of the data.
std::optional<BlockData> parseBlockData(const std::uint8_t* data, std::size_t size, std::uint32_t* begin,
                                        std::uint32_t* end);

class BlockManager {
 public:
  bool load(const std::string& path);
  // Downloads the blocks; a reply with a body is written to groups.blk and, when the
  // write was complete, taken in. False only when the request failed.
  bool update(DataSource& source);

  // The current lists; shared so that readers never see them change under them.
  std::shared_ptr<const BlockData> data() const;
  std::uint32_t dataEnd() const;

 private:
  bool takeIn(const std::uint8_t* bytes, std::size_t size);

  mutable std::mutex mutex_;
  std::shared_ptr<const BlockData> data_ = std::make_shared<BlockData>();
  std::uint32_t dataBegin_ = 0;
  std::uint32_t dataEnd_ = 0;
  std::string filePath_;
};

}  // namespace ostrel
