#pragma once
// A growable byte array: reply payloads and HTTP bodies land here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/LittleEndian.h"

namespace ostrel {

class ByteBuffer {
 public:
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* data() { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  std::size_t capacity() const { return bytes_.capacity(); }
  bool empty() const { return bytes_.empty(); }

  void clear() { bytes_.clear(); }
  void reserve(std::size_t n) { bytes_.reserve(n); }
  void resize(std::size_t n) { bytes_.resize(n); }
  void append(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void appendU32(std::uint32_t value) { appendLE(bytes_, value); }

  // Little-endian 32-bit value at offset, or nothing when it would read past the end.
  std::optional<std::uint32_t> u32At(std::size_t offset) const { return readLE<std::uint32_t>(bytes_, offset); }

  std::vector<std::uint8_t>& bytes() { return bytes_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ostrel
