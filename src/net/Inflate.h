#pragma once
// Inflates a zlib stream (zlib header, default window) as quote-server replies carry it.
#include <cstddef>
#include <cstdint>

#include "net/ByteBuffer.h"
#include "net/QuoteProtocol.h"

namespace ostrel {

// Appends the inflated data to out. False on a data or memory error, a stream that asks
// for a preset dictionary, a stream that stops without its end mark, or output beyond
// maxOutput bytes; out may then hold part of the output.
bool inflateZlib(const std::uint8_t* data, std::size_t size, ByteBuffer& out,
                 std::size_t maxOutput = kMaxReplyBodySize);

}  // namespace ostrel
