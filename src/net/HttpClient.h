#pragma once
// HttpDownload: fetch one address with GET (or post a form to it) and collect the body. The process-wide client
// uses its own HTTP/1.1 socket client for http:// addresses while no proxy address is set;
// every other case (a named proxy, the system proxy variables of the short-lived clients,
// https://) goes through libcurl. Callers only see true or false, and lastOutcome() for the
// reason.
#include <memory>
#include <mutex>
#include <string>

#include "net/ByteBuffer.h"
#include "net/HttpHostCache.h"
#include "net/HttpTransport.h"
#include "platform/ProcessObjects.h"

namespace ostrel {

class HttpClient {
 public:
  // ownTransport: set on the process-wide client, clear on the short-lived clients of the
  // periodic web jobs.
  explicit HttpClient(bool ownTransport = false) : ownTransport_(ownTransport) {}

  // The process-wide client (own transport), created on first use; the login, its proxy
  // settings and the update download share it.
  static constexpr int kTeardownRank = teardown_rank::kHttpClient;
  static std::unique_ptr<HttpClient> create() { return std::make_unique<HttpClient>(true); }
  static HttpClient* instance() { return ProcessObject<HttpClient>::instance(); }

  void setProxy(const HttpProxy& proxy);
  HttpProxy proxy() const;
  void setTimeouts(const HttpTimeouts& timeouts);

  // True only when the final answer was status 200 and the whole body arrived; target is
  // then the body. Emptied first, and empty again after any failure. chunkSize is the read
  // size of the proxy transport (0 for its default). One download at a time per client.
  bool httpDownload(const std::string& url, ByteBuffer& target, std::size_t chunkSize = 0,
                    const std::string& extraHeaders = {}, const HttpProgress& progress = {});

  // As httpDownload, as a POST of an application/x-www-form-urlencoded body, whose fields
  // then never appear in the address; a redirect is not followed.
  bool httpPostForm(const std::string& url, const std::string& formBody, ByteBuffer& target);

  HttpOutcome lastOutcome() const;
  std::size_t cachedHostCount() const { return hosts_.size(); }

 private:
  bool exchange(HttpRequest request, ByteBuffer& target);

  const bool ownTransport_;
  mutable std::mutex settingsMutex_;
  HttpProxy proxy_;
  HttpTimeouts timeouts_;
  HttpOutcome last_;
  std::mutex downloadMutex_;
  HttpHostCache hosts_;
};

}  // namespace ostrel
