#pragma once
// Little-endian numbers and packed records in byte buffers: every data file and wire
// format of the system is little-endian and packed. Reads take the buffer's length and
// give nothing rather than read past it. Numbers are assembled byte by byte, so they do
// not depend on the host's byte order; packed records are copied whole, which needs a
// little-endian host (checked at compile time).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace ostrel {

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

// Integers (not bool) and floats of 1, 2, 4 or 8 bytes.
template <class T>
concept LittleEndianNumber = (std::is_integral_v<T> || std::is_floating_point_v<T>) && !std::is_same_v<T, bool> &&
                             (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

// A record copied byte for byte: a packed struct of little-endian fields.
template <class T>
concept PackedRecord = std::is_trivially_copyable_v<T> && std::endian::native == std::endian::little;

namespace detail {
template <std::size_t N> struct UnsignedOfSize;
template <> struct UnsignedOfSize<1> { using type = std::uint8_t; };
template <> struct UnsignedOfSize<2> { using type = std::uint16_t; };
template <> struct UnsignedOfSize<4> { using type = std::uint32_t; };
template <> struct UnsignedOfSize<8> { using type = std::uint64_t; };
template <class T> using UnsignedOf = typename UnsignedOfSize<sizeof(T)>::type;

constexpr bool fits(std::size_t size, std::size_t offset, std::size_t width) {
  return offset <= size && size - offset >= width;
}
}  // namespace detail

// The number at offset, or nothing when it would reach past the end.
template <LittleEndianNumber T>
constexpr std::optional<T> readLE(ByteSpan bytes, std::size_t offset) {
  if (!detail::fits(bytes.size(), offset, sizeof(T))) return std::nullopt;
  using U = detail::UnsignedOf<T>;
  U value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<U>(static_cast<U>(bytes[offset + i]) << (8 * i));
  return std::bit_cast<T>(value);
}
template <LittleEndianNumber T>
constexpr std::optional<T> readLE(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  return readLE<T>(ByteSpan(data, size), offset);
}

// Writes the number at offset; false (nothing written) when it would reach past the end.
template <LittleEndianNumber T>
constexpr bool writeLE(MutableByteSpan bytes, std::size_t offset, T value) {
  if (!detail::fits(bytes.size(), offset, sizeof(T))) return false;
  const auto bits = std::bit_cast<detail::UnsignedOf<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return true;
}

template <LittleEndianNumber T>
void appendLE(std::vector<std::uint8_t>& out, T value) {
  const std::size_t at = out.size();
  out.resize(at + sizeof(T));
  writeLE(MutableByteSpan(out), at, value);
}

// The packed record at offset, or nothing when fewer than sizeof(T) bytes remain.
template <PackedRecord T>
std::optional<T> readRecord(ByteSpan bytes, std::size_t offset) {
  if (!detail::fits(bytes.size(), offset, sizeof(T))) return std::nullopt;
  T record;
  std::memcpy(&record, bytes.data() + offset, sizeof(T));
  return record;
}
template <PackedRecord T>
std::optional<T> readRecord(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  return readRecord<T>(ByteSpan(data, size), offset);
}

template <PackedRecord T>
bool writeRecord(MutableByteSpan bytes, std::size_t offset, const T& record) {
  if (!detail::fits(bytes.size(), offset, sizeof(T))) return false;
  std::memcpy(bytes.data() + offset, &record, sizeof(T));
  return true;
}

template <PackedRecord T>
void appendRecord(std::vector<std::uint8_t>& out, const T& record) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
  out.insert(out.end(), p, p + sizeof(T));
}

// Every record of a sequence, back to back.
template <PackedRecord T>
void appendRecords(std::vector<std::uint8_t>& out, std::span<const T> records) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(records.data());
  out.insert(out.end(), p, p + records.size_bytes());
}

// Reads numbers, records and byte runs one after another; a read that would reach past
// the end gives nothing and leaves the position where it was.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes, std::size_t offset = 0) : bytes_(bytes), offset_(offset) {}
  ByteReader(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  template <LittleEndianNumber T>
  std::optional<T> next() {
    auto value = readLE<T>(bytes_, offset_);
    if (value) offset_ += sizeof(T);
    return value;
  }
  template <PackedRecord T>
  std::optional<T> nextRecord() {
    auto record = readRecord<T>(bytes_, offset_);
    if (record) offset_ += sizeof(T);
    return record;
  }
  std::optional<ByteSpan> nextBytes(std::size_t n) {
    if (!detail::fits(bytes_.size(), offset_, n)) return std::nullopt;
    ByteSpan run = bytes_.subspan(offset_, n);
    offset_ += n;
    return run;
  }

  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return offset_ <= bytes_.size() ? bytes_.size() - offset_ : 0; }

 private:
  ByteSpan bytes_;
  std::size_t offset_ = 0;
};

}  // namespace ostrel
