#include "market/BlockManager.h"

#include <cstring>

#include "market/DataFile.h"
#include "market/DataPaths.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

constexpr std::size_t kBlockRecordSize = 44;
constexpr std::size_t kBlockIdBytes = 4;
constexpr std::size_t kBlockNameBytes = 40;


}  // namespace

std::optional<BlockData> parseBlockData(const std::uint8_t* data, std::size_t size, std::uint32_t* begin,
                                        std::uint32_t* end) {
  ByteReader in(data, size);
  const auto first = in.next<std::uint32_t>();
  const auto last = in.next<std::uint32_t>();
  const auto blockCount = in.next<std::int32_t>();
  if (!first || !last || !blockCount) return std::nullopt;
  BlockData parsed;
  for (std::int32_t i = 0; i < *blockCount; ++i) {
    const auto record = in.nextBytes(kBlockRecordSize);
    if (!record) break;
    BlockRecord block;
    block.id = *readLE<decltype(block.id)>(*record, 0);
    const char* name = reinterpret_cast<const char*>(record->data() + kBlockIdBytes);
    block.name.assign(name, strnlen(name, kBlockNameBytes));
    parsed.blocks.push_back(std::move(block));
  }
  if (const auto memberCount = in.next<std::int32_t>()) {
    for (std::int32_t i = 0; i < *memberCount; ++i) {
      const auto stock = in.next<decltype(BlockMember::stock)>();
      const auto block = in.next<decltype(BlockMember::block)>();
      if (!stock || !block) break;
      parsed.members.push_back(BlockMember{*stock, *block});
    }
  }
  if (begin) *begin = *first;
  if (end) *end = *last;
  return parsed;
}

bool BlockManager::load(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    filePath_ = path;
  }
  auto bytes = readWholeFile(path);
  return bytes && takeIn(bytes->data(), bytes->size());
}

bool BlockManager::takeIn(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t begin = 0, end = 0;
  auto parsed = parseBlockData(bytes, size, &begin, &end);
  if (!parsed) return false;
  std::lock_guard lock(mutex_);
  data_ = std::make_shared<const BlockData>(std::move(*parsed));
  dataBegin_ = begin;
  dataEnd_ = end;
  return true;
}

bool BlockManager::update(DataSource& source) {
  trace("->下载板块数据\n");
  ByteBuffer payload;
  if (!source.request(REQ_BLOCKS, 0, dataEnd(), static_cast<std::uint32_t>(serviceNow()), payload)) return false;
  if (payload.size() <= kPayloadPrefixSize) return true;  // nothing new
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = filePath_.empty() ? blocksPath() : filePath_;
  }
  if (writeWholeFile(path, payload.data(), payload.size())) takeIn(payload.data(), payload.size());
  return true;
}

std::shared_ptr<const BlockData> BlockManager::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

std::uint32_t BlockManager::dataEnd() const {
  std::lock_guard lock(mutex_);
  return dataEnd_;
}

}  // namespace ostrel
