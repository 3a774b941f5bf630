/*
 * Runs each download or form post on a snapshot of the proxy and time-outs and picks the own
 * socket transport or libcurl for each hop. It follows redirects itself on the socket path and
 * records the outcome for lastOutcome().
 */
#include "net/HttpClient.h"

#include "net/CurlTransport.h"
#include "net/HttpSocketTransport.h"
#include "net/HttpUrl.h"
#include "platform/Trace.h"

namespace ostrel {

void HttpClient::setProxy(const HttpProxy& proxy) {
  std::lock_guard lock(settingsMutex_);
  proxy_ = proxy;
}

HttpProxy HttpClient::proxy() const {
  std::lock_guard lock(settingsMutex_);
  return proxy_;
}

void HttpClient::setTimeouts(const HttpTimeouts& timeouts) {
  std::lock_guard lock(settingsMutex_);
  timeouts_ = timeouts;
}

HttpOutcome HttpClient::lastOutcome() const {
  std::lock_guard lock(settingsMutex_);
  return last_;
}

bool HttpClient::httpDownload(const std::string& url, ByteBuffer& target, std::size_t chunkSize,
                              const std::string& extraHeaders, const HttpProgress& progress) {
  HttpRequest request;
  request.url = withoutLineBreaks(url);
  request.extraHeaders = extraHeaders;
  request.chunkSize = chunkSize;
  // Only a pointer to the caller's hook is kept; it stays valid because exchange finishes before
  // httpDownload returns.
  request.progress = &progress;
  return exchange(std::move(request), target);
}

bool HttpClient::httpPostForm(const std::string& url, const std::string& formBody, ByteBuffer& target) {
  HttpRequest request;
  request.url = withoutLineBreaks(url);
  request.formBody = formBody;
  return exchange(std::move(request), target);
}

bool HttpClient::exchange(HttpRequest request, ByteBuffer& target) {
  // Downloads run one at a time per client; the settings lock is held only briefly, so setters and
  // lastOutcome() are not blocked by a running download.
  std::lock_guard download(downloadMutex_);
  HttpProxy proxy;
  {
    std::lock_guard lock(settingsMutex_);
    proxy = proxy_;
    request.timeouts = timeouts_;
  }
  target.clear();

  // The socket path is used only on the own-transport client while no proxy address is set.
  const bool socketTransport = ownTransport_ && proxy.address.empty();
  const std::string traced = addressForTrace(request.url);
  const char* method = request.formBody ? "POST" : "GET";
  tracef("http: %s %s\n", method, traced.c_str());

  HttpOutcome outcome;
  int redirects = 0;
  const char* transport = "own socket";
  for (;;) {
    const auto parsed = parseHttpUrl(request.url);
    if (!parsed) {
      outcome.failure = HttpFailure::BadUrl;
      break;
    }
    // Once a hop needs libcurl, it handles the rest of the chain: after 2 socket redirects it gets
    // kMaxHttpRedirects - 2, and its own count is added to those 2.
    if (!socketTransport || parsed->isHttps()) {
      transport = "curl";
      outcome = curlDownload(request, proxy, kMaxHttpRedirects - redirects, target);
      outcome.redirects += redirects;
      break;
    }
    HttpExchange exchange = socketExchange(*parsed, request, hosts_, target);
    outcome = exchange.outcome;
    outcome.redirects = redirects;
    if (!exchange.redirectTo) break;
    // The socket path follows up to kMaxHttpRedirects redirects; one more redirect answer fails.
    if (redirects == kMaxHttpRedirects) {
      outcome.failure = HttpFailure::TooManyRedirects;
      break;
    }
    ++redirects;
    request.url = withoutLineBreaks(*exchange.redirectTo);
    tracef("http: redirected to %s\n", addressForTrace(request.url).c_str());
  }

  if (outcome.ok()) {
    tracef("http: %s %s: %zu bytes (%s)\n", method, traced.c_str(), target.size(), transport);
  } else {
    // Cleared so that a partial body is never handed back on failure.
    target.clear();
    tracef("http: %s %s failed (%s): %s\n", method, traced.c_str(), transport, outcome.text().c_str());
  }
  std::lock_guard lock(settingsMutex_);
  last_ = outcome;
  return outcome.ok();
}

}  // namespace ostrel
