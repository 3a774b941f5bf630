/*
 * Encodes and decodes finance.fin, whose bytes equal the REQ_FINANCE reply payload.
 * decodeFinanceFilePrefix checks the header and reads whole records; decodeFinanceFile also
 * requires the length to match exactly.
 */
#include "market/FinanceFile.h"

namespace ostrel {

std::vector<std::uint8_t> encodeFinanceFile(const FinanceFile& file) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(FinanceFile::kRecordsOffset + file.records.size() * FinanceRecord::kSize);
  appendLE(bytes, file.begin);
  appendLE(bytes, file.end);
  appendLE(bytes, FinanceFile::kMagic);
  appendLE(bytes, static_cast<std::uint32_t>(FinanceRecord::kSize));
  for (const FinanceRecord& record : file.records) appendRecord(bytes, record);
  return bytes;
}

std::optional<FinanceFile> decodeFinanceFilePrefix(ByteSpan bytes) {
  const auto begin = readLE<std::uint32_t>(bytes, FinanceFile::kBeginOffset);
  const auto end = readLE<std::uint32_t>(bytes, FinanceFile::kEndOffset);
  const auto magic = readLE<std::uint32_t>(bytes, FinanceFile::kMagicOffset);
  const auto recordSize = readLE<std::uint32_t>(bytes, FinanceFile::kRecordSizeOffset);
  // A header shorter than 16 bytes fails a read and gives nullopt, as does a wrong magic or record
  // size.
  if (!begin || !end || magic != FinanceFile::kMagic || recordSize != FinanceRecord::kSize) return std::nullopt;
  FinanceFile file{*begin, *end, {}};
  ByteReader in(bytes, FinanceFile::kRecordsOffset);
  while (auto record = in.nextRecord<FinanceRecord>()) file.records.push_back(*record);
  return file;
}

std::optional<FinanceFile> decodeFinanceFile(ByteSpan bytes) {
  auto file = decodeFinanceFilePrefix(bytes);
  // Two records need exactly 16 + 2 × 166 = 348 bytes, so 350 bytes give nullopt.
  if (!file || bytes.size() != FinanceFile::kRecordsOffset + file->records.size() * FinanceRecord::kSize)
    return std::nullopt;
  return file;
}

}  // namespace ostrel
