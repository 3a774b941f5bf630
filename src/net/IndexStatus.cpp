#include "net/IndexStatus.h"

#include <cstring>

#include "net/RequestCodes.h"
#include "platform/LittleEndian.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

constexpr std::size_t kCountsOffset = 8;
constexpr std::size_t kRecordsOffset = 20;
constexpr std::size_t kRecordSize = 170;
constexpr std::size_t kNameOffset = 30;
constexpr std::size_t kPreviousCloseOffset = 62;
constexpr std::size_t kCurrentOffset = 78;
constexpr std::size_t kAmountOffset = 86;
constexpr std::size_t kNameLimit = kPreviousCloseOffset - kNameOffset;

}  // namespace

std::optional<IndexStatus> parseIndexStatus(std::span<const std::uint8_t> payload) {
  if (payload.size() != kIndexStatusSize) return std::nullopt;
  IndexStatus status;
  status.rising = readLE<std::int32_t>(payload, kCountsOffset).value_or(0);
  status.falling = readLE<std::int32_t>(payload, kCountsOffset + 4).value_or(0);
  status.unchanged = readLE<std::int32_t>(payload, kCountsOffset + 8).value_or(0);
  for (std::size_t i = 0; i < kIndexStatusRecords; ++i) {
    const std::size_t at = kRecordsOffset + i * kRecordSize;
    IndexStatusEntry& entry = status.indexes[i];
    // The name is NUL-terminated, but never read beyond its field.
    const char* name = reinterpret_cast<const char*>(payload.data() + at + kNameOffset);
    entry.name = gbkToUtf8(std::string_view(name, strnlen(name, kNameLimit)));
    entry.previousClose = readLE<float>(payload, at + kPreviousCloseOffset).value_or(0.0f);
    entry.current = readLE<float>(payload, at + kCurrentOffset).value_or(0.0f);
    entry.amount = readLE<float>(payload, at + kAmountOffset).value_or(0.0f);
  }
  return status;
}

std::optional<IndexStatus> requestIndexStatus(DataSource& source) {
  ByteBuffer reply;
  if (!source.request(REQ_INDEX_STATUS, 0, 0, 0, reply)) return std::nullopt;
  return parseIndexStatus(std::span<const std::uint8_t>(reply.data(), reply.size()));
}

}  // namespace ostrel
