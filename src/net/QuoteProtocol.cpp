#include "net/QuoteProtocol.h"

namespace ostrel {
namespace {

void put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint16_t get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::uint32_t get32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Request header offsets.
constexpr std::size_t kRequestId = 2;
constexpr std::size_t kRequestBegin = 6;
constexpr std::size_t kRequestEnd = 10;
constexpr std::size_t kRequestCode = 14;
// Reply header offsets.
constexpr std::size_t kReplyBegin = 4;
constexpr std::size_t kReplyEnd = 8;
constexpr std::size_t kReplyBodyLength = 14;
constexpr std::size_t kReplyEncoding = 18;

}  // namespace

std::array<std::uint8_t, kRequestHeaderSize> encodeRequestHeader(const RequestHeader& header) {
  std::array<std::uint8_t, kRequestHeaderSize> bytes{};
  put32(&bytes[kRequestId], header.id);
  put32(&bytes[kRequestBegin], header.begin);
  put32(&bytes[kRequestEnd], header.end);
  put16(&bytes[kRequestCode], header.code);
  return bytes;
}

RequestHeader decodeRequestHeader(const std::uint8_t (&bytes)[kRequestHeaderSize]) {
  RequestHeader header;
  header.id = get32(&bytes[kRequestId]);
  header.begin = get32(&bytes[kRequestBegin]);
  header.end = get32(&bytes[kRequestEnd]);
  header.code = get16(&bytes[kRequestCode]);
  return header;
}

std::array<std::uint8_t, kReplyHeaderSize> encodeReplyHeader(const ReplyHeader& header) {
  std::array<std::uint8_t, kReplyHeaderSize> bytes{};
  put32(&bytes[kReplyBegin], header.begin);
  put32(&bytes[kReplyEnd], header.end);
  put32(&bytes[kReplyBodyLength], header.bodyLength);
  bytes[kReplyEncoding] = header.encoding;
  return bytes;
}

ReplyHeader decodeReplyHeader(const std::uint8_t (&bytes)[kReplyHeaderSize]) {
  ReplyHeader header;
  header.begin = get32(&bytes[kReplyBegin]);
  header.end = get32(&bytes[kReplyEnd]);
  header.bodyLength = get32(&bytes[kReplyBodyLength]);
  header.encoding = bytes[kReplyEncoding];
  return header;
}

}  // namespace ostrel
