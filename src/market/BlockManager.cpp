/*
 * Holds the current block lists as an immutable shared BlockData that is replaced whole under the
 * mutex. load and update both end in takeIn, which decodes with the lenient prefix decoder and
 * swaps in the data with its begin and end. update passes dataEnd() and the service time into the
 * REQ_BLOCKS request.
 */
#include "market/BlockManager.h"

#include "market/DataFile.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {

bool BlockManager::load(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    // The path is kept even when reading fails, so a later update writes there.
    filePath_ = path;
  }
  auto bytes = readWholeFile(path);
  return bytes && takeIn(*bytes);
}

bool BlockManager::takeIn(ByteSpan bytes) {
  auto file = decodeBlockFilePrefix(bytes);
  if (!file) return false;
  std::lock_guard lock(mutex_);
  data_ = std::make_shared<const BlockData>(std::move(file->data));
  dataBegin_ = file->begin;
  dataEnd_ = file->end;
  return true;
}

bool BlockManager::update(DataSource& source) {
  trace("->下载板块数据\n");
  ByteBuffer payload;
  if (!source.request(REQ_BLOCKS, 0, dataEnd(), static_cast<std::uint32_t>(serviceNow()), payload)) return false;
  // A payload no longer than the prefix leaves the data and the file untouched but still reports
  // success.
  if (payload.size() <= kPayloadPrefixSize) return true;  // nothing new
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = filePath_;
  }
  // The download is taken in only after the write succeeds; when decoding fails, the old data
  // stays and update still returns true.
  if (writeWholeFile(path, payload.data(), payload.size())) takeIn(ByteSpan(payload.data(), payload.size()));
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
