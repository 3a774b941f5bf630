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
constexpr std::size_t kBlockNameBytes = 40;
constexpr std::size_t kMemberRecordSize = 8;

// A bounded little-endian reader over a byte range.
struct Cursor {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset = 0;
  bool take(void* out, std::size_t n) {
    if (size - offset < n) return false;
    std::memcpy(out, data + offset, n);
    offset += n;
    return true;
  }
};

}  // namespace

std::optional<BlockData> parseBlockData(const std::uint8_t* data, std::size_t size, std::uint32_t* begin,
                                        std::uint32_t* end) {
  Cursor in{data, size};
  std::uint32_t first, last;
  std::int32_t blockCount;
  if (!in.take(&first, 4) || !in.take(&last, 4) || !in.take(&blockCount, 4)) return std::nullopt;
  BlockData parsed;
  for (std::int32_t i = 0; i < blockCount; ++i) {
    std::uint8_t record[kBlockRecordSize];
    if (!in.take(record, sizeof record)) break;
    BlockRecord block;
    std::memcpy(&block.id, record, 4);
    const char* name = reinterpret_cast<const char*>(record + 4);
    block.name.assign(name, strnlen(name, kBlockNameBytes));
    parsed.blocks.push_back(std::move(block));
  }
  std::int32_t memberCount = 0;
  if (in.take(&memberCount, 4)) {
    for (std::int32_t i = 0; i < memberCount; ++i) {
      BlockMember member;
      if (!in.take(&member.stock, 4) || !in.take(&member.block, 4)) break;
      parsed.members.push_back(member);
    }
  }
  if (begin) *begin = first;
  if (end) *end = last;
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
