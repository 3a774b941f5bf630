#pragma once
// Sector blocks and their members: groups.blk is the block download stored as received.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "market/BlockFile.h"
#include "net/ByteBuffer.h"
#include "net/DataSource.h"

namespace ostrel {

class BlockManager {
 public:
  // path: the file update() writes until load() names another (none when empty).
  explicit BlockManager(std::string path = {}) : filePath_(std::move(path)) {}

  bool load(const std::string& path);
  // Downloads the blocks; a reply with a body is written to groups.blk and, when the
  // write was complete, taken in. False only when the request failed.
  bool update(DataSource& source);

  // The current lists; shared so that readers never see them change under them.
  std::shared_ptr<const BlockData> data() const;
  std::uint32_t dataEnd() const;

 private:
  bool takeIn(ByteSpan bytes);

  mutable std::mutex mutex_;
  std::shared_ptr<const BlockData> data_ = std::make_shared<BlockData>();
  std::uint32_t dataBegin_ = 0;
  std::uint32_t dataEnd_ = 0;
  std::string filePath_;
};

}  // namespace ostrel
