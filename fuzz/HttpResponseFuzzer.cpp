// The response side of the own HTTP client: the head (status line and fields) and the
// body framings (Content-Length, chunked, until close) as a loopback server sends them,
// then the address a redirect names. Every input must end in a body or a failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "net/HttpHostCache.h"
#include "net/HttpResponseHead.h"
#include "net/HttpSocketTransport.h"
#include "net/HttpUrl.h"

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::LoopbackPeer peer;
  static HttpHostCache hosts;
  static const HttpUrl url = *parseHttpUrl("http://127.0.0.1:" + std::to_string(peer.port()) + "/ostrel/a.php?x=1");
  peer.setAnswer(data, size);

  HttpRequest request;
  request.url = "http://127.0.0.1/";
  request.timeouts.connect = std::chrono::milliseconds(2000);
  request.timeouts.io = std::chrono::milliseconds(2000);
  ByteBuffer body;
  const HttpExchange exchange = socketExchange(url, request, hosts, body);
  // The body can never be longer than what was sent.
  if (body.size() > size) std::abort();
  if (exchange.redirectTo) {
    if (const auto target = parseHttpUrl(*exchange.redirectTo)) resolveLocation(*target, "../next?a=b");
  }

  // The head parser alone, on the text before the first blank line.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto head = parseResponseHead(text.substr(0, text.find(kHeadEnd)))) {
    head->contentLength();
    head->isChunked();
    if (const auto location = head->field("Location")) resolveLocation(url, *location);
  }
  return 0;
}
