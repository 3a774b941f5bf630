/*
 * Converts the fixed request and reply headers to and from their little-endian wire bytes, each
 * field at a constant offset. Encoding starts from a zero-filled array and writes only the
 * interpreted fields. Decoding reads the same offsets back, so encoding a header and then decoding
 * its bytes returns the same header.
 */
#include "net/QuoteProtocol.h"

#include "platform/LittleEndian.h"

namespace ostrel {
namespace {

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

// Every field lies inside its fixed-size header, so the read always succeeds.
template <class T, std::size_t N>
T field(const std::uint8_t (&bytes)[N], std::size_t offset) {
  return readLE<T>(ByteSpan(bytes), offset).value_or(0);
}

}  // namespace

// The id fills bytes 2..5, begin 6..9, end 10..13 and the 16-bit code 14..15, so bytes 0 and 1
// always stay zero.
std::array<std::uint8_t, kRequestHeaderSize> encodeRequestHeader(const RequestHeader& header) {
  std::array<std::uint8_t, kRequestHeaderSize> bytes{};
  writeLE(MutableByteSpan(bytes), kRequestId, header.id);
  writeLE(MutableByteSpan(bytes), kRequestBegin, header.begin);
  writeLE(MutableByteSpan(bytes), kRequestEnd, header.end);
  writeLE(MutableByteSpan(bytes), kRequestCode, header.code);
  return bytes;
}

RequestHeader decodeRequestHeader(const std::uint8_t (&bytes)[kRequestHeaderSize]) {
  RequestHeader header;
  header.id = field<std::uint32_t>(bytes, kRequestId);
  header.begin = field<std::uint32_t>(bytes, kRequestBegin);
  header.end = field<std::uint32_t>(bytes, kRequestEnd);
  header.code = field<std::uint16_t>(bytes, kRequestCode);
  return header;
}

// Begin takes bytes 4..7, end 8..11 and the body length 14..17, with the one-byte encoding at 18;
// bytes 0..3, 12..13 and 19 are never written.
std::array<std::uint8_t, kReplyHeaderSize> encodeReplyHeader(const ReplyHeader& header) {
  std::array<std::uint8_t, kReplyHeaderSize> bytes{};
  writeLE(MutableByteSpan(bytes), kReplyBegin, header.begin);
  writeLE(MutableByteSpan(bytes), kReplyEnd, header.end);
  writeLE(MutableByteSpan(bytes), kReplyBodyLength, header.bodyLength);
  bytes[kReplyEncoding] = header.encoding;
  return bytes;
}

ReplyHeader decodeReplyHeader(const std::uint8_t (&bytes)[kReplyHeaderSize]) {
  ReplyHeader header;
  header.begin = field<std::uint32_t>(bytes, kReplyBegin);
  header.end = field<std::uint32_t>(bytes, kReplyEnd);
  header.bodyLength = field<std::uint32_t>(bytes, kReplyBodyLength);
  // The encoding is a single byte, so it is copied directly with no byte-order handling.
  header.encoding = bytes[kReplyEncoding];
  return header;
}

}  // namespace ostrel
