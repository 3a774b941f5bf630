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
  std::lock_guard download(downloadMutex_);
  HttpProxy proxy;
  HttpRequest request;
  {
    std::lock_guard lock(settingsMutex_);
    proxy = proxy_;
    request.timeouts = timeouts_;
  }
  request.url = withoutLineBreaks(url);
  request.extraHeaders = extraHeaders;
  request.chunkSize = chunkSize;
  request.progress = &progress;
  target.clear();

  const bool socketTransport = ownTransport_ && proxy.address.empty();
  const std::string traced = addressForTrace(request.url);
  tracef(socketTransport ? "HttpDownload1:%s\n" : "HttpDownload2:%s\n", traced.c_str());

  HttpOutcome outcome;
  int redirects = 0;
  for (;;) {
    const auto parsed = parseHttpUrl(request.url);
    if (!parsed) {
      outcome.failure = HttpFailure::BadUrl;
      break;
    }
    if (!socketTransport || parsed->isHttps()) {
      outcome = curlDownload(request, proxy, kMaxHttpRedirects - redirects, target);
      outcome.redirects += redirects;
      break;
    }
    HttpExchange exchange = socketExchange(*parsed, request, hosts_, target);
    outcome = exchange.outcome;
    outcome.redirects = redirects;
    if (!exchange.redirectTo) break;
    if (redirects == kMaxHttpRedirects) {
      outcome.failure = HttpFailure::TooManyRedirects;
      break;
    }
    ++redirects;
    request.url = withoutLineBreaks(*exchange.redirectTo);
    tracef("HttpDownload1:%s\n", addressForTrace(request.url).c_str());
  }

  if (outcome.ok()) {
    tracef(socketTransport ? "HttpDownload(Ok1):%s\n" : "HttpDownload(ok2):%s\n", traced.c_str());
  } else {
    target.clear();
    tracef(socketTransport ? "HttpDownload(error1):%d,%s\n" : "HttpDownload(error2):%d,%s\n",
           static_cast<int>(outcome.failure), traced.c_str());
  }
  std::lock_guard lock(settingsMutex_);
  last_ = outcome;
  return outcome.ok();
}

}  // namespace ostrel
