#pragma once
// The proxy-capable HTTP transport over libcurl: named HTTP, SOCKS4 and SOCKS5 proxies with
// user and password, the environment's proxy variables, and every https:// address (with
// certificate verification).
#include "net/ByteBuffer.h"
#include "net/HttpTransport.h"

namespace ostrel {

// Downloads request.url into target (appending), following at most redirectBudget
// redirects. Succeeds only for a final status 200 with the whole body.
HttpOutcome curlDownload(const HttpRequest& request, const HttpProxy& proxy, int redirectBudget, ByteBuffer& target);

}  // namespace ostrel
