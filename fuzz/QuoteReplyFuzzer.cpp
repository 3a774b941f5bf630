// The quote reply as it arrives on the socket: the 20-byte reply header and the body,
// plain or zlib-deflated. The input is the whole stream a loopback server sends back;
// the connection must end in a payload or a failure, never a crash, a hang or memory
// beyond the reply limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "net/Inflate.h"
#include "net/QuoteConnection.h"
#include "net/QuoteProtocol.h"
#include "net/RequestCodes.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::LoopbackPeer peer;
  static QuoteConnection connection("127.0.0.1", peer.port());
  peer.setAnswer(data, size);

  ByteBuffer payload;
  ReplyHeader reply;
  const bool ok = connection.run(RequestHeader{REQ_DAY_BARS, 600000, 0, 0}, &payload, &reply);
  // A plain body arrives whole behind begin and end.
  if (ok && reply.encoding == kEncodingPlain && payload.size() != kPayloadPrefixSize + reply.bodyLength) std::abort();

  // The inflater alone, on the body bytes, with a small output limit.
  if (size > kReplyHeaderSize) {
    constexpr std::size_t kSmallLimit = 1 << 16;
    ByteBuffer out;
    if (inflateZlib(data + kReplyHeaderSize, size - kReplyHeaderSize, out, kSmallLimit) && out.size() > kSmallLimit)
      std::abort();
  }
  return 0;
}
