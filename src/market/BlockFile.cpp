/*
 * Encodes and decodes the block file layout declared in the header with little-endian helpers.
 * encodeBlockFile writes begin, end, the block records with zero-padded 40-byte names and then the
 * member records. decodeBlockFile first requires isWhole to match both counts to the length
 * exactly, then reuses the lenient decodeBlockFilePrefix.
 */
#include "market/BlockFile.h"

#include <algorithm>
#include <cstring>

namespace ostrel {
namespace {

using F = BlockFile;

// The counts agree with the length exactly.
bool isWhole(ByteSpan bytes) {
  const auto blocks = readLE<std::int32_t>(bytes, F::kBlockCountOffset);
  if (!blocks || *blocks < 0) return false;
  // Dividing the available bytes instead of multiplying the count keeps a huge count from
  // overflowing: 100 bytes allow (100 - 12) / 44 = 2 block records.
  if ((bytes.size() - F::kBlocksOffset) / F::kBlockRecordSize < static_cast<std::size_t>(*blocks)) return false;
  const std::size_t membersAt = F::kBlocksOffset + static_cast<std::size_t>(*blocks) * F::kBlockRecordSize;
  const auto members = readLE<std::int32_t>(bytes, membersAt);
  // Equality, not at least, so trailing bytes reject the file: one block and two members need
  // exactly 12 + 44 + 4 + 16 = 76 bytes.
  return members && *members >= 0 &&
         bytes.size() - membersAt - F::kCountSize == static_cast<std::size_t>(*members) * F::kMemberRecordSize;
}

}  // namespace

std::vector<std::uint8_t> encodeBlockFile(const BlockFile& file) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(F::kBlocksOffset + file.data.blocks.size() * F::kBlockRecordSize + F::kCountSize +
                file.data.members.size() * F::kMemberRecordSize);
  appendLE(bytes, file.begin);
  appendLE(bytes, file.end);
  appendLE(bytes, static_cast<std::int32_t>(file.data.blocks.size()));
  for (const BlockRecord& block : file.data.blocks) {
    appendLE(bytes, block.id);
    char name[F::kBlockNameBytes] = {};
    // Copies at most 39 bytes into the zeroed array, so longer names are cut and a NUL always
    // remains.
    std::memcpy(name, block.name.data(), std::min(block.name.size(), F::kBlockNameBytes - 1));
    bytes.insert(bytes.end(), name, name + sizeof name);
  }
  appendLE(bytes, static_cast<std::int32_t>(file.data.members.size()));
  for (const BlockMember& member : file.data.members) {
    appendLE(bytes, member.stock);
    appendLE(bytes, member.block);
  }
  return bytes;
}

std::optional<BlockFile> decodeBlockFilePrefix(ByteSpan bytes) {
  ByteReader in(bytes);
  const auto begin = in.next<std::uint32_t>();
  const auto end = in.next<std::uint32_t>();
  const auto blockCount = in.next<std::int32_t>();
  if (!begin || !end || !blockCount) return std::nullopt;
  BlockFile file{*begin, *end, {}};
  // A negative count runs no iterations; a short record ends the block list without failing the
  // decode.
  for (std::int32_t i = 0; i < *blockCount; ++i) {
    const auto record = in.nextBytes(F::kBlockRecordSize);
    if (!record) break;
    BlockRecord block;
    block.id = *readLE<std::int32_t>(*record, 0);
    const char* name = reinterpret_cast<const char*>(record->data() + F::kBlockNameOffset);
    // strnlen bounds a name lacking a NUL at the 40 bytes of its field.
    block.name.assign(name, strnlen(name, F::kBlockNameBytes));
    file.data.blocks.push_back(std::move(block));
  }
  // A missing member count still returns the file, with no members.
  if (const auto memberCount = in.next<std::int32_t>()) {
    for (std::int32_t i = 0; i < *memberCount; ++i) {
      const auto stock = in.next<StockId>();
      const auto block = in.next<std::int32_t>();
      if (!stock || !block) break;
      file.data.members.push_back(BlockMember{*stock, *block});
    }
  }
  return file;
}

std::optional<BlockFile> decodeBlockFile(ByteSpan bytes) {
  if (!isWhole(bytes)) return std::nullopt;
  return decodeBlockFilePrefix(bytes);
}

}  // namespace ostrel
