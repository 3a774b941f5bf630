/*
 * Encodes and decodes ranking records through a table that gives, for each list type, the record
 * size and the offset of every type-specific field. The common head is written and read at fixed
 * offsets. The per-type fields go through helpers that skip offset 0, the marker for a field the
 * type lacks. Decoding a body cuts it into consecutive records of the type's size.
 */
#include "net/RankingRecord.h"

#include <algorithm>
#include <cstring>

namespace ostrel {
namespace {

using R = RankingRecord;

// Where each field after the head lies in a type's record; 0 where the type has none (the
// head takes offset 0, so no field can).
struct Layout {
  int type;
  std::size_t size;
  std::size_t days, priceThousandths, changeThousandths, price, volume, changePercent, amount, volumeRatio, direction;
};

// Each row gives, in column order, the offsets of the layout in the header; for example, type 5
// has only price at 48 and direction at 52 in a 54-byte record.
constexpr Layout kLayouts[] = {
    // type size days  price‰ change‰ price volume change% amount ratio direction
    {1, 60, 48, 50, 54, 0, 0, 0, 0, 0, 58},
    {3, 62, 0, 0, 0, 48, 52, 56, 0, 0, 60},
    {5, 54, 0, 0, 0, 48, 0, 0, 0, 0, 52},
    {7, 58, 0, 0, 0, 48, 52, 0, 0, 0, 56},
    {9, 58, 0, 0, 0, 48, 0, 0, 52, 0, 56},
    {11, 58, 0, 0, 0, 52, 0, 0, 0, 48, 56},
};

const Layout* layoutOf(int type) {
  for (const Layout& layout : kLayouts)
    if (layout.type == type) return &layout;
  return nullptr;
}

template <class T>
void put(MutableByteSpan out, std::size_t at, T value) {
  if (at != 0) writeLE(out, at, value);
}

template <class T, class Field>
void get(ByteSpan in, std::size_t at, Field& field) {
  // Reads the wire type T and converts it to the field's type, so a signed 16-bit direction of -1
  // stays -1 in the int field.
  if (at != 0) field = static_cast<Field>(readLE<T>(in, at).value_or(T{}));
}

void putText(MutableByteSpan out, std::size_t at, const std::string& text, std::size_t field) {
  // Copies at most field - 1 bytes into the zero-filled record, which leaves a NUL after the text;
  // a 12-byte code is cut to 9 bytes.
  std::memcpy(out.data() + at, text.data(), std::min(text.size(), field - 1));
}

std::string textAt(ByteSpan in, std::size_t at, std::size_t field) {
  const char* begin = reinterpret_cast<const char*>(in.data() + at);
  // strnlen bounds the scan to the field, so text that fills all its bytes without a NUL still
  // stops at the field's end.
  return std::string(begin, strnlen(begin, field));
}

}  // namespace

std::size_t rankingRecordSize(int type) {
  const Layout* layout = layoutOf(type);
  return layout ? layout->size : 0;
}

std::vector<std::uint8_t> encodeRankingRecord(int type, const RankingRecord& r) {
  const Layout* l = layoutOf(type);
  if (!l) return {};
  std::vector<std::uint8_t> bytes(l->size, 0);
  const MutableByteSpan out(bytes);
  writeLE(out, R::kIdOffset, r.id);
  writeLE(out, R::kLettersOffset, r.marketLetters);
  putText(out, R::kCodeOffset, r.code, R::kCodeBytes);
  putText(out, R::kNameOffset, r.name, R::kNameBytes);
  // Only days and direction values that fit 16 bits survive these narrowing casts and read back
  // unchanged.
  put(out, l->days, static_cast<std::uint16_t>(r.days));
  put(out, l->priceThousandths, r.priceThousandths);
  put(out, l->changeThousandths, r.changeThousandths);
  put(out, l->price, r.price);
  put(out, l->volume, r.volume);
  put(out, l->changePercent, r.changePercent);
  put(out, l->amount, r.amount);
  put(out, l->volumeRatio, r.volumeRatio);
  put(out, l->direction, static_cast<std::int16_t>(r.direction));
  return bytes;
}

std::optional<RankingRecord> decodeRankingRecord(int type, ByteSpan in) {
  const Layout* l = layoutOf(type);
  // An exact size match guarantees that every offset of the layout lies inside the bytes.
  if (!l || in.size() != l->size) return std::nullopt;
  RankingRecord r;
  r.id = readLE<std::uint32_t>(in, R::kIdOffset).value_or(0);
  r.marketLetters = readLE<std::uint16_t>(in, R::kLettersOffset).value_or(0);
  r.code = textAt(in, R::kCodeOffset, R::kCodeBytes);
  r.name = textAt(in, R::kNameOffset, R::kNameBytes);
  get<std::uint16_t>(in, l->days, r.days);
  get<std::uint32_t>(in, l->priceThousandths, r.priceThousandths);
  get<std::int32_t>(in, l->changeThousandths, r.changeThousandths);
  get<float>(in, l->price, r.price);
  get<float>(in, l->volume, r.volume);
  get<float>(in, l->changePercent, r.changePercent);
  get<float>(in, l->amount, r.amount);
  get<float>(in, l->volumeRatio, r.volumeRatio);
  get<std::int16_t>(in, l->direction, r.direction);
  return r;
}

std::vector<RankingRecord> decodeRankingRecords(int type, ByteSpan body) {
  std::vector<RankingRecord> records;
  const std::size_t size = rankingRecordSize(type);
  if (size == 0) return records;
  // For type 5, a 120-byte body yields records at 0 and 54 and drops the last 12 bytes; the size
  // check in the loop means each decode gets exactly the layout's size, so the optional always
  // holds a value.
  for (std::size_t offset = 0; body.size() - offset >= size; offset += size)
    records.push_back(*decodeRankingRecord(type, body.subspan(offset, size)));
  return records;
}

}  // namespace ostrel
