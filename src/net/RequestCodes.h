#pragma once
// Request codes of the quote-server protocol.
#include <cstddef>
#include <cstdint>

namespace ostrel {

inline constexpr std::uint16_t REQ_SERVER_PROBE = 0x108;
inline constexpr std::uint16_t REQ_CODE_LIST = 0x201;
inline constexpr std::uint16_t REQ_QUOTE_TABLE = 0x202;
inline constexpr std::uint16_t REQ_FINANCE = 0x203;
inline constexpr std::uint16_t REQ_EX_RIGHTS = 0x204;
inline constexpr std::uint16_t REQ_F10 = 0x205;
inline constexpr std::uint16_t REQ_BLOCKS = 0x206;
inline constexpr std::uint16_t REQ_FORMULAS = 0x208;
inline constexpr std::uint16_t REQ_DAY_BARS = 0x301;
inline constexpr std::uint16_t REQ_MIN5_BARS = 0x302;
inline constexpr std::uint16_t REQ_TICKS = 0x401;
inline constexpr std::uint16_t REQ_INDEX_STATUS = 0x501;

// Encodings 0 and 1 put the reply's begin and end before the body.
inline constexpr std::size_t kPayloadPrefixSize = 8;

}  // namespace ostrel
