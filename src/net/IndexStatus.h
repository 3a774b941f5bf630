#pragma once
// The status-bar summary of the market (the reply of REQ_INDEX_STATUS): the counts of
// rising, falling and unchanged stocks and four index records. Only a reply of exactly
// 700 bytes (begin and end included) is read; any other length is ignored.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "net/DataSource.h"

namespace ostrel {

inline constexpr std::size_t kIndexStatusSize = 700;
inline constexpr std::size_t kIndexStatusRecords = 4;

struct IndexStatusEntry {
  std::string name;           // UTF-8 (GBK on the wire)
  float previousClose = 0.0f;
  float current = 0.0f;
  float amount = 0.0f;        // yuan
};

struct IndexStatus {
  int rising = 0;
  int falling = 0;
  int unchanged = 0;
  std::array<IndexStatusEntry, kIndexStatusRecords> indexes;
};

// Nothing for a reply of any length other than 700 bytes.
std::optional<IndexStatus> parseIndexStatus(std::span<const std::uint8_t> payload);

// One synchronous REQ_INDEX_STATUS exchange; nothing when it fails or the reply does not
// have the summary's length.
std::optional<IndexStatus> requestIndexStatus(DataSource& source);

}  // namespace ostrel
