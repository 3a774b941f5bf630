/*
 * Holds one stock's F10 text and its split sections. load fills them from the f10 file and feed
 * fills them from a download reply; both take the text after a kPayloadPrefixSize-byte prefix.
 * mutex_ guards the text, sections and times, while changed_ and pending_ are atomics set outside
 * it. request queues a download from lastTime, and feed ends the pending state whether or not the
 * reply was usable. save writes only what a feed marked dirty.
 */
#include "market/F10Series.h"

#include <cstring>

#include "market/DataFile.h"
#include "market/QuoteObject.h"
#include "net/RequestCodes.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {

F10Series::F10Series(StockId id) : DataSeries(SeriesKind::F10, id) {}

F10Series::~F10Series() { detachFromDownloads(); }

// The path and stock are recorded before the read is checked, so they stay set for a missing or
// short file. A load leaves dirty_ as it is.
bool F10Series::load(const std::string& path, StockId stockId) {
  auto bytes = readWholeFile(path);
  std::lock_guard lock(mutex_);
  filePath_ = path;
  stockId_ = stockId;
  if (!bytes || bytes->size() < kPayloadPrefixSize) return false;
  firstTime_ = readLE<std::int32_t>(*bytes, 0).value_or(0);
  lastTime_ = readLE<std::int32_t>(*bytes, 4).value_or(0);
  text_.assign(reinterpret_cast<const char*>(bytes->data()) + kPayloadPrefixSize, bytes->size() - kPayloadPrefixSize);
  sections_ = splitF10Sections(text_);
  count_ = static_cast<int>(sections_.size());
  changed_.store(true);
  return true;
}

bool F10Series::save(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Returns false when no feed has changed the text since the last write.
  if (!dirty_) return false;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kPayloadPrefixSize + text_.size());
  appendLE(bytes, firstTime_);
  appendLE(bytes, lastTime_);
  bytes.insert(bytes.end(), text_.begin(), text_.end());
  if (!writeWholeFile(path, bytes.data(), bytes.size())) return false;
  dirty_ = false;
  return true;
}

bool F10Series::request(bool) {
  // Only one download at a time: while a reply is outstanding the call refuses.
  if (pending_.load()) return false;
  trace("->下载F10数据\n");
  // Asks from the last download time to kFutureMargin past now; the earlier flag is not read.
  return queueDownload(REQ_F10, static_cast<std::uint32_t>(lastTime()),
                       static_cast<std::uint32_t>(serviceNow() + kFutureMargin));
}

bool F10Series::feed(StockId, const ByteBuffer* payload) {
  // A missing or short reply still clears pending_, so request can try again, and the old text
  // stays.
  if (payload == nullptr || payload->size() < kPayloadPrefixSize) {
    pending_.store(false);
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    firstTime_ = static_cast<std::int32_t>(*payload->u32At(0));
    text_.assign(reinterpret_cast<const char*>(payload->data()) + kPayloadPrefixSize,
                 payload->size() - kPayloadPrefixSize);
    sections_ = splitF10Sections(text_);
    count_ = static_cast<int>(sections_.size());
    // The next request asks from the time of this download.
    lastTime_ = static_cast<std::int32_t>(serviceNow());
    dirty_ = true;
  }
  // Set after the lock is released, so readers that poll changed_ see the new text only once it is
  // complete.
  changed_.store(true);
  pending_.store(false);
  return true;
}

std::string F10Series::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

std::string F10Series::section(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const auto& s : sections_) {
    if (s.name == name) return s.text;
  }
  return {};
}

std::vector<std::string> F10Series::sectionNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.name);
  return names;
}

bool F10Series::copyFrom(F10Series& source) {
  // Nothing is copied onto itself, or from a source with no change since its last copy.
  if (&source == this || !source.changed()) return false;
  source.copyStateTo(*this);
  {
    // scoped_lock takes both mutexes with deadlock avoidance, so copies in opposite directions
    // cannot block each other.
    std::scoped_lock lock(mutex_, source.mutex_);
    text_ = source.text_;
    sections_ = source.sections_;
  }
  // The changed flag moves from the source to this series, so the same text is not copied twice.
  source.setChanged(false);
  setChanged(true);
  return true;
}

bool DiagnosisSeries::load(const std::string&) {
  // The path is ignored; the text is always kDiagnosisText.
  text_ = kDiagnosisText;
  hasText_ = true;
  return true;
}

}  // namespace ostrel
