/*
 * Performs one HTTP or HTTPS download or form post through libcurl, with a fresh easy handle for
 * each connect attempt. The request, the target buffer and the attempt's counters travel together
 * in a Transfer that libcurl hands to receiveBody for each received piece. That callback checks
 * for status 200, the size limit and the progress hook, and any refusal makes libcurl end the
 * transfer. After each attempt the flags and the curl result code become one HttpOutcome; only a
 * connect that timed out before any answer is retried.
 */
#include "net/CurlTransport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "net/TrustedCertificate.h"

namespace ostrel {
namespace {

constexpr long kMinBufferSize = 1024;  // curl's own lower bound
// Progress values reported in turn when the server gives no length: the first piece reports 20,
// the second 60, the third 20 again.
constexpr int kUnknownLengthSteps[] = {20, 60};

// libcurl's global setup runs once per process, whichever thread downloads first.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one attempt, shared with receiveBody through CURLOPT_WRITEDATA; the three flags tell
// curlDownload why the callback returned 0.
struct Transfer {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  ByteBuffer* target = nullptr;
  std::uint64_t received = 0;
  std::size_t pieces = 0;
  bool tooLarge = false;
  bool aborted = false;
  bool notOk = false;
};

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  // Checked for each piece, so the first body bytes of any answer other than 200 stop the
  // transfer; returning fewer bytes than were given makes libcurl end with a write error.
  if (status != 200) {
    t.notOk = true;  // an error page is never read
    return 0;
  }
  // Example: with a limit of 100 and 90 bytes held, a piece of 11 bytes is refused and one of 10
  // is kept.
  if (bytes > kMaxHttpBodyBytes - t.target->size()) {
    t.tooLarge = true;
    return 0;
  }
  t.target->append(data, bytes);
  t.received += bytes;
  if (t.request->progress && *t.request->progress) {
    curl_off_t length = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // With a known length, 1500 of 3000 bytes gives 50; with an unknown length the step depends
    // only on the piece count.
    const int value = length > 0 ? static_cast<int>(t.received * 100 / static_cast<std::uint64_t>(length))
                                 : kUnknownLengthSteps[t.pieces % std::size(kUnknownLengthSteps)];
    ++t.pieces;
    // A negative return from the hook cancels the download.
    if ((*t.request->progress)(value) < 0) {
      t.aborted = true;
      return 0;
    }
  }
  return bytes;
}

std::string proxyAddress(const HttpProxy& proxy) {
  // With socks5h the proxy resolves the host name; port 1080 gives an address ending in ":1080".
  const char* scheme = proxy.kind == HttpProxyKind::Socks4   ? "socks4://"
                       : proxy.kind == HttpProxyKind::Socks5 ? "socks5h://"
                                                              : "http://";
  return scheme + proxy.address + ":" + std::to_string(proxy.port);
}

void applyProxy(CURL* curl, const HttpProxy& proxy) {
  const bool named = proxy.accessMode == HttpAccessMode::NamedProxy && !proxy.address.empty();
  if (proxy.accessMode == HttpAccessMode::Direct) {
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // also ignores the proxy variables
    return;
  }
  if (!named) return;  // the environment's proxy variables apply
  curl_easy_setopt(curl, CURLOPT_PROXY, proxyAddress(proxy).c_str());
  if (!proxy.user.empty()) curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
  // SOCKS4 carries no password, so none is set for it.
  if (!proxy.password.empty() && proxy.kind != HttpProxyKind::Socks4)
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
}

// Every curl code not listed becomes Transport.
HttpFailure failureOf(CURLcode code) {
  switch (code) {
    case CURLE_OK: return HttpFailure::None;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpFailure::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST: return HttpFailure::UnknownHost;
    case CURLE_COULDNT_CONNECT: return HttpFailure::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::TimedOut;
    case CURLE_TOO_MANY_REDIRECTS: return HttpFailure::TooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED: return HttpFailure::BodyTooLarge;
    case CURLE_PARTIAL_FILE: return HttpFailure::ShortBody;
    default: return HttpFailure::Transport;
  }
}

}  // namespace

HttpOutcome curlDownload(const HttpRequest& request, const HttpProxy& proxy, int redirectBudget, ByteBuffer& target) {
  initialiseCurlOnce();
  HttpOutcome outcome;
  // Built once from extraHeaders and reused by every attempt; it is freed when curlDownload
  // returns.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  std::size_t start = 0;
  // Splits on '\n', drops every '\r' and skips empty lines, so "A: 1\r\nB: 2\r\n" gives "A: 1" and
  // "B: 2".
  while (start < request.extraHeaders.size()) {
    std::size_t end = request.extraHeaders.find('\n', start);
    if (end == std::string::npos) end = request.extraHeaders.size();
    std::string line = request.extraHeaders.substr(start, end - start);
    std::erase(line, '\r');
    if (!line.empty()) headers.reset(curl_slist_append(headers.release(), line.c_str()));
    start = end + 1;
  }

  const std::string trusted = trustedCertificateFile();
  // Each attempt gets its own handle, error buffer and Transfer, so nothing from a timed-out
  // attempt carries over.
  for (outcome.connectAttempts = 1;; ++outcome.connectAttempts) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
      outcome.failure = HttpFailure::Transport;
      return outcome;
    }
    Transfer transfer{curl.get(), &request, &target};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, kHttpUserAgent);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, redirectBudget > 0 && !request.formBody ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(redirectBudget));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
    // A rate under 1 byte per second for the stall time ends the transfer as a time-out: a 30000
    // ms stall gives 30 s, and anything under 2000 ms gives 1 s.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<long long>(1, request.timeouts.stall.count() / 1000)));
    // Lets libcurl refuse a body whose announced length is over the limit; receiveBody checks the
    // bytes that actually arrive.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxHttpBodyBytes));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // In place of the system's bundle; the system's certificate folder still applies.
    if (!trusted.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, trusted.c_str());
    // A chunkSize of 512 becomes 1024; 0 leaves libcurl's default.
    if (request.chunkSize > 0)
      curl_easy_setopt(c, CURLOPT_BUFFERSIZE, std::max(kMinBufferSize, static_cast<long>(request.chunkSize)));
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (request.formBody) {
      // curl sends it as application/x-www-form-urlencoded.
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.formBody->size()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.formBody->data());
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    applyProxy(c, proxy);

    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    long redirects = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    outcome.status = static_cast<int>(status);
    outcome.redirects = static_cast<int>(redirects);
    // A time-out before any answer is a connect that did not complete: try again, a few times.
    if (code == CURLE_OPERATION_TIMEDOUT && status == 0 && transfer.received == 0 &&
        outcome.connectAttempts < kMaxHttpConnectAttempts) {
      target.clear();
      continue;
    }
    // The callback flags are checked first because, when one is set, libcurl reports only a write
    // error.
    if (transfer.aborted) {
      outcome.failure = HttpFailure::Aborted;
    } else if (transfer.tooLarge) {
      outcome.failure = HttpFailure::BodyTooLarge;
    } else if (transfer.notOk || (code == CURLE_OK && status != 200)) {
      // A 3xx that ends the chain, as when redirects are off for a form post, is RedirectFailed;
      // any other status that is not 200 is Status.
      outcome.failure = (status >= 300 && status < 400) ? HttpFailure::RedirectFailed : HttpFailure::Status;
    } else {
      outcome.failure = failureOf(code);
      // libcurl's own message is preferred, with the generic text for the code as the fallback.
      if (code != CURLE_OK) outcome.detail = error[0] ? error : curl_easy_strerror(code);
    }
    return outcome;
  }
}

}  // namespace ostrel
