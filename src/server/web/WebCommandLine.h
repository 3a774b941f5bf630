#pragma once
// The options of ostrel-server that concern its web side, and the account commands
// they drive.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/web/WebContext.h"
#include "server/web/WebServer.h"

namespace ostrel {

struct WebCommandLine {
  int port = 8080;
  std::string tlsCertFile, tlsKeyFile;
  bool tlsSelfSigned = false;  // a certificate of our own, made and kept in the data folder
  std::string addUser, passwordFile;
  std::int64_t latestVersion = kProgramVersion;
  std::string updateFile;  // the signed release served at the update address; empty: none
  std::string quoteServerName = WebSettings{}.quoteServerName;
  std::vector<std::string> otherQuoteServers;
  WebLimits limits;  // the --web-* options; the time-outs come from the two below
  LoginThrottleLimits login;
  // Seconds a client has to send a whole request, and milliseconds to send a request's head
  // (set by --idle-timeout and --head-timeout-ms, the second shared with the quote side).
  int idleTimeoutSeconds = static_cast<int>(WebLimits{}.requestTimeout.count() / 1000);
  int headTimeoutMilliseconds = static_cast<int>(WebLimits{}.headTimeout.count());
};

void addWebOptions(CLI::App& app, WebCommandLine& options);

// With --add-user: adds or replaces that account in the data directory and gives the exit
// code (the server does not start). Nothing otherwise.
std::optional<int> runAccountCommand(const WebCommandLine& options, const std::string& dataDir);

// The demo account "demo" with the password "demo", made when the data directory has
// none of that name (an existing password is kept).
bool ensureDemoAccount(const std::string& dataDir, std::string* error = nullptr);

// With --tls-self-signed: makes or reuses the data folder's certificate and key and names
// them in options. False with the reason in *error when they can be neither read nor made.
bool prepareSelfSignedTls(WebCommandLine& options, const std::string& dataDir, const std::string& bindAddress,
                          std::string* error);

WebSettings webSettings(const WebCommandLine& options, const std::string& dataDir, const std::string& bindAddress,
                        ServerClock clock);
WebServerOptions webServerOptions(const WebCommandLine& options, const std::string& bindAddress, bool verbose);

}  // namespace ostrel
