/*
 * Encodes and decodes the ex-rights events of all stocks in two little-endian layouts: the counted
 * file layout and the reply payload, whose stocks are marked by header records. File decoding goes
 * through decodeBlocks, which returns the stocks it read plus a flag saying whether the bytes were
 * used up exactly. The strict decoder and the prefix decoder differ only in how they treat that
 * flag. In the payload, a stock starts with a header record whose date field holds the -1 mark.
 * exRightsHeaderOf builds that record and stockOfExRightsHeader reads it back.
 */
#include "market/ExRightsFile.h"

#include <algorithm>
#include <cstring>

namespace ostrel {
namespace {

constexpr std::size_t kHeaderLetters = 4;
constexpr std::size_t kHeaderCode = 6;

struct Decoded {
  ExRightsFile file;
  bool whole = true;  // every block complete and nothing after the last
};

Decoded decodeBlocks(ByteReader& in, std::int32_t stocks, ExRightsFile file) {
  Decoded out{std::move(file)};
  for (std::int32_t s = 0; s < stocks; ++s) {
    const auto id = in.next<StockId>();
    const auto count = in.next<std::int32_t>();
    // A missing id or count, or a negative count, ends decoding without adding this stock.
    if (!id || !count || *count < 0) {
      out.whole = false;
      return out;
    }
    ExRightsStock stock{*id, {}};
    for (std::int32_t r = 0; r < *count; ++r) {
      const auto record = in.nextRecord<ExRightsRecord>();
      // A block cut inside its records still keeps the events read so far, and then decoding
      // stops.
      if (!record) {
        out.whole = false;
        out.file.stocks.push_back(std::move(stock));
        return out;
      }
      stock.events.push_back(*record);
    }
    out.file.stocks.push_back(std::move(stock));
  }
  // The file counts as whole only when the bytes end exactly after the last block, so trailing
  // bytes make it partial.
  out.whole = in.remaining() == 0;
  return out;
}

std::optional<Decoded> decodeFile(ByteSpan bytes) {
  ByteReader in(bytes);
  const auto begin = in.next<std::uint32_t>();
  const auto end = in.next<std::uint32_t>();
  const auto stocks = in.next<std::int32_t>();
  if (!begin || !end || !stocks) return std::nullopt;
  Decoded decoded = decodeBlocks(in, *stocks, ExRightsFile{*begin, *end, {}});
  // A negative stock count runs no blocks, but it must still mark the file as not whole.
  if (*stocks < 0) decoded.whole = false;
  return decoded;
}

}  // namespace

ExRightsHeader exRightsHeaderOf(StockId id) {
  // Zero-filled, so the bytes after the code text stay zero.
  ExRightsHeader header{};
  writeLE(MutableByteSpan(header), 0, kExRightsHeaderMark);
  writeLE(MutableByteSpan(header), kHeaderLetters, marketLetters(id));
  const std::string code = codeText(id);
  // Copies at most the header size minus 7 code bytes, which keeps the last byte of the header
  // zero.
  std::memcpy(header.data() + kHeaderCode, code.data(), std::min(code.size(), header.size() - kHeaderCode - 1));
  return header;
}

StockId stockOfExRightsHeader(ByteSpan record) {
  const std::uint16_t letters = readLE<std::uint16_t>(record, kHeaderLetters).value_or(0);
  const ByteSpan code = record.size() > kHeaderCode ? record.subspan(kHeaderCode) : ByteSpan{};
  StockId id = hexPrefixValue(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
  id &= kCodeMask;
  // The code bits are masked first and the market bit is added after. SZ letters with code text
  // "000001" give 0x1000001, and unknown letters leave the bare code.
  if (letters == kLettersSB) return id + 0x2000000;
  if (letters == kLettersSZ) return id + 0x1000000;
  return id;
}

std::vector<std::uint8_t> encodeExRightsFile(const ExRightsFile& file) {
  std::vector<std::uint8_t> bytes;
  appendLE(bytes, file.begin);
  appendLE(bytes, file.end);
  appendLE(bytes, static_cast<std::int32_t>(file.stocks.size()));
  for (const ExRightsStock& stock : file.stocks) {
    appendLE(bytes, stock.id);
    appendLE(bytes, static_cast<std::int32_t>(stock.events.size()));
    appendRecords(bytes, std::span<const ExRightsRecord>(stock.events));
  }
  return bytes;
}

std::optional<ExRightsFile> decodeExRightsFile(ByteSpan bytes) {
  auto decoded = decodeFile(bytes);
  if (!decoded || !decoded->whole) return std::nullopt;
  return std::move(decoded->file);
}

std::optional<ExRightsFile> decodeExRightsFilePrefix(ByteSpan bytes) {
  auto decoded = decodeFile(bytes);
  if (!decoded) return std::nullopt;
  return std::move(decoded->file);
}

std::vector<std::uint8_t> encodeExRightsPayload(const ExRightsFile& file) {
  std::vector<std::uint8_t> bytes;
  appendLE(bytes, file.begin);
  appendLE(bytes, file.end);
  // No stock count is written. Each stock, even one without events, is announced by its header
  // record.
  for (const ExRightsStock& stock : file.stocks) {
    const ExRightsHeader header = exRightsHeaderOf(stock.id);
    bytes.insert(bytes.end(), header.begin(), header.end());
    appendRecords(bytes, std::span<const ExRightsRecord>(stock.events));
  }
  return bytes;
}

std::optional<ExRightsFile> decodeExRightsPayload(ByteSpan bytes) {
  ByteReader in(bytes);
  const auto begin = in.next<std::uint32_t>();
  const auto end = in.next<std::uint32_t>();
  if (!begin || !end) return std::nullopt;
  ExRightsFile file{*begin, *end, {}};
  // The loop ends at the first record that does not fit whole, which drops a cut last record.
  while (auto record = in.nextRecord<ExRightsRecord>()) {
    // Any record dated -1 is taken as a header. Its raw bytes are read again from the input span,
    // just behind the reader's offset.
    if (record->date == kExRightsHeaderMark) {
      const ByteSpan header = bytes.subspan(in.offset() - sizeof(ExRightsRecord), sizeof(ExRightsRecord));
      file.stocks.push_back({stockOfExRightsHeader(header), {}});
    } else {
      // Events that come before any header go into a stock with the default id 0.
      if (file.stocks.empty()) file.stocks.push_back({});
      file.stocks.back().events.push_back(*record);
    }
  }
  return file;
}

}  // namespace ostrel
