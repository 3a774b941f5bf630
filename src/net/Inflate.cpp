#include "net/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace ostrel {
namespace {
constexpr std::size_t kChunkSize = 16384;
}

bool inflateZlib(const std::uint8_t* data, std::size_t size, ByteBuffer& out, std::size_t maxOutput) {
  if (size > UINT_MAX) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);

  // Compressed market data inflates to a few times its size; start there to spare copies.
  out.reserve(out.size() + std::min<std::size_t>(maxOutput, size * 4));
  std::uint8_t chunk[kChunkSize];
  std::size_t produced = 0;
  int status = Z_OK;
  // The stream is complete only when inflate reports its end while a chunk still had room:
  // a full chunk means more output may be waiting.
  do {
    stream.next_out = chunk;
    stream.avail_out = kChunkSize;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) break;
    const std::size_t have = kChunkSize - stream.avail_out;
    produced += have;
    if (produced > maxOutput) {
      status = Z_BUF_ERROR;
      break;
    }
    out.append(chunk, have);
  } while (stream.avail_out == 0);
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

}  // namespace ostrel
