#pragma once
// Wire layout of the quote-server protocol: one 16-byte request header per connection,
// answered by a 20-byte reply header and a body. Shared by the client and the server.
#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel {

inline constexpr std::size_t kRequestHeaderSize = 16;
inline constexpr std::size_t kReplyHeaderSize = 20;

// Body encodings of a reply; any other value is handed on as the raw body.
inline constexpr std::uint8_t kEncodingPlain = 0;
inline constexpr std::uint8_t kEncodingZlib = 1;

// A reply body, or its inflated form, larger than this fails the request instead of
// exhausting memory.
inline constexpr std::uint32_t kMaxReplyBodySize = 64u * 1024 * 1024;

// The latency probe is answered with a body of exactly this length.
inline constexpr std::uint32_t kProbeBodySize = 1024;

struct RequestHeader {
  std::uint16_t code = 0;
  std::uint32_t id = 0;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

struct ReplyHeader {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::uint32_t bodyLength = 0;  // 0: nothing new
  std::uint8_t encoding = kEncodingPlain;
};

// Little-endian, packed; bytes the protocol does not interpret are written as 0 and
// ignored when read.
std::array<std::uint8_t, kRequestHeaderSize> encodeRequestHeader(const RequestHeader& header);
RequestHeader decodeRequestHeader(const std::uint8_t (&bytes)[kRequestHeaderSize]);
std::array<std::uint8_t, kReplyHeaderSize> encodeReplyHeader(const ReplyHeader& header);
ReplyHeader decodeReplyHeader(const std::uint8_t (&bytes)[kReplyHeaderSize]);

}  // namespace ostrel
