// ostrel-cli fetch: one HTTP download, through a proxy when one is named.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "cli/Commands.h"
#include "net/HttpClient.h"
#include "platform/FileProblem.h"
#include "platform/SecretFile.h"

namespace ostrel::cli {
namespace {

// proxyType is one of http, socks4 or socks5; the password is read from a file.
struct FetchOptions {
  std::string url;
  std::string out;
  std::string proxyType = "http";
  std::string proxy;
  std::string proxyUser;
  std::string proxyPasswordFile;
};

int runFetch(const FetchOptions& options) {
  HttpClient client(true);
  if (!options.proxy.empty()) {
    HttpProxy proxy;
    proxy.accessMode = HttpAccessMode::NamedProxy;
    // Any other type falls back to HTTP, though the option check admits only the three names.
    proxy.kind = options.proxyType == "socks4"   ? HttpProxyKind::Socks4
                 : options.proxyType == "socks5" ? HttpProxyKind::Socks5
                                                 : HttpProxyKind::Http;
    // The port follows the last colon; "proxy:abc" makes stoi throw, so port stays 0 and is
    // rejected below.
    const std::size_t colon = options.proxy.rfind(':');
    int port = 0;
    if (colon != std::string::npos) {
      try {
        port = std::stoi(options.proxy.substr(colon + 1));
      } catch (...) {
        port = 0;
      }
    }
    if (colon == std::string::npos || colon == 0 || port <= 0 || port > 65535) {
      std::fprintf(stderr, "fetch: --proxy wants HOST:PORT with a port of 1 to 65535, not \"%s\"\n", options.proxy.c_str());
      return kUsageError;
    }
    proxy.address = options.proxy.substr(0, colon);
    proxy.port = static_cast<std::uint16_t>(port);
    proxy.user = options.proxyUser;
    // The password is read from a file and only when one is named; otherwise the proxy gets no
    // password.
    if (!options.proxyPasswordFile.empty()) {
      const auto password = readSecretFile(options.proxyPasswordFile);
      if (!password) {
        std::fprintf(stderr, "fetch: cannot read the proxy password file %s: %s\n", options.proxyPasswordFile.c_str(),
                     readProblem(options.proxyPasswordFile, "unreadable").c_str());
        return kFailed;
      }
      proxy.password = *password;
    }
    client.setProxy(proxy);
  }

  ByteBuffer body;
  // The client's last outcome explains why the download failed.
  if (!client.httpDownload(options.url, body)) {
    std::fprintf(stderr, "fetch: %s: %s\n", options.url.c_str(), client.lastOutcome().text().c_str());
    return kFailed;
  }
  // Without --out, the body goes to standard output, and a short write or a failed flush counts as
  // a failure.
  if (options.out.empty()) {
    const bool written = std::fwrite(body.data(), 1, body.size(), stdout) == body.size() && std::fflush(stdout) == 0;
    if (!written) {
      std::fprintf(stderr, "fetch: cannot write the body to standard output: %s\n", std::strerror(errno));
      return kFailed;
    }
    return 0;
  }
  // Each step runs only when the stream is still good, so a failed open, write or close all reach
  // the one error report.
  std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  if (out) out.close();
  if (!out) {
    std::fprintf(stderr, "fetch: cannot write %s: %s\n", options.out.c_str(), std::strerror(errno));
    return kFailed;
  }
  return 0;
}

void addFetchCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<FetchOptions>();
  CLI::App* fetch = app.add_subcommand("fetch", "download one address with the client's HTTP transport");
  fetch->add_option("url", options->url, "http:// or https:// address")->required();
  fetch->add_option("--out", options->out, "write the body to this file (default: standard output)");
  fetch->add_option("--proxy-type", options->proxyType, "kind of the proxy")
      ->check(CLI::IsMember({"http", "socks4", "socks5"}));
  fetch->add_option("--proxy", options->proxy, "proxy HOST:PORT");
  fetch->add_option("--proxy-user", options->proxyUser, "proxy user name");
  fetch->add_option("--proxy-password-file", options->proxyPasswordFile, "file holding the proxy password");
  fetch->callback([options, &exitCode] { exitCode = runFetch(*options); });
}

}  // namespace

[[maybe_unused]] const bool registered = registerCommand(&addFetchCommand);

}  // namespace ostrel::cli
