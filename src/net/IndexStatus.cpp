/*
 * Converts the 700-byte market summary to and from IndexStatus using fixed little-endian offsets,
 * and fetches it from a DataSource. The encoder writes over an existing buffer, so bytes outside
 * the named fields keep their values; encodeIndexStatus starts from zeros. Decoding rejects any
 * payload whose length is not exactly 700.
 */
#include "net/IndexStatus.h"

#include <algorithm>
#include <cstring>

#include "net/RequestCodes.h"

namespace ostrel {
namespace {

using Entry = IndexStatusEntry;

// Record i starts 20 + 170·i bytes in, so the last of the four ends at 20 + 4·170 = 700.
std::size_t recordAt(std::size_t i) { return IndexStatus::kIndexesOffset + i * Entry::kSize; }

}  // namespace

std::vector<std::uint8_t> encodeIndexStatus(const IndexStatus& status) {
  std::vector<std::uint8_t> bytes(kIndexStatusSize, 0);
  encodeIndexStatusInto(status, bytes);
  return bytes;
}

bool encodeIndexStatusInto(const IndexStatus& status, MutableByteSpan out) {
  if (out.size() != kIndexStatusSize) return false;
  writeLE(out, IndexStatus::kBeginOffset, status.begin);
  writeLE(out, IndexStatus::kEndOffset, status.end);
  writeLE<std::int32_t>(out, IndexStatus::kRisingOffset, status.rising);
  writeLE<std::int32_t>(out, IndexStatus::kFallingOffset, status.falling);
  writeLE<std::int32_t>(out, IndexStatus::kUnchangedOffset, status.unchanged);
  for (std::size_t i = 0; i < kIndexStatusRecords; ++i) {
    const std::size_t at = recordAt(i);
    const Entry& entry = status.indexes[i];
    // Names longer than 32 bytes are cut; a name of exactly 32 bytes fills the field with no NUL.
    const std::size_t length = std::min(entry.name.size(), Entry::kNameBytes);
    std::memcpy(out.data() + at + Entry::kNameOffset, entry.name.data(), length);
    // Only the one terminator is written; name bytes after it keep their old content.
    if (length < Entry::kNameBytes) out[at + Entry::kNameOffset + length] = 0;
    writeLE(out, at + Entry::kPreviousCloseOffset, entry.previousClose);
    writeLE(out, at + Entry::kCurrentOffset, entry.current);
    writeLE(out, at + Entry::kAmountOffset, entry.amount);
  }
  return true;
}

std::optional<IndexStatus> decodeIndexStatus(ByteSpan payload) {
  if (payload.size() != kIndexStatusSize) return std::nullopt;
  IndexStatus status;
  // value_or is only a fallback, since the length check above puts every offset inside the
  // payload.
  status.begin = readLE<std::uint32_t>(payload, IndexStatus::kBeginOffset).value_or(0);
  status.end = readLE<std::uint32_t>(payload, IndexStatus::kEndOffset).value_or(0);
  status.rising = readLE<std::int32_t>(payload, IndexStatus::kRisingOffset).value_or(0);
  status.falling = readLE<std::int32_t>(payload, IndexStatus::kFallingOffset).value_or(0);
  status.unchanged = readLE<std::int32_t>(payload, IndexStatus::kUnchangedOffset).value_or(0);
  for (std::size_t i = 0; i < kIndexStatusRecords; ++i) {
    const std::size_t at = recordAt(i);
    Entry& entry = status.indexes[i];
    // The name is NUL-terminated, but never read beyond its field.
    const char* name = reinterpret_cast<const char*>(payload.data() + at + Entry::kNameOffset);
    entry.name.assign(name, strnlen(name, Entry::kNameBytes));
    entry.previousClose = readLE<float>(payload, at + Entry::kPreviousCloseOffset).value_or(0.0f);
    entry.current = readLE<float>(payload, at + Entry::kCurrentOffset).value_or(0.0f);
    entry.amount = readLE<float>(payload, at + Entry::kAmountOffset).value_or(0.0f);
  }
  return status;
}

std::optional<IndexStatus> requestIndexStatus(DataSource& source) {
  ByteBuffer reply;
  // The other request arguments are zero; a failed request returns nothing without decoding.
  if (!source.request(REQ_INDEX_STATUS, 0, 0, 0, reply)) return std::nullopt;
  return decodeIndexStatus(ByteSpan(reply.data(), reply.size()));
}

}  // namespace ostrel
