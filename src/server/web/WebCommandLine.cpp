/*
 * Declares the web side's command-line options on a CLI11 app, writing each into a WebCommandLine,
 * then turns the parsed result into the account command, the demo account, the TLS files and the
 * settings that the web context and server are built from. The option checks keep values in range
 * and require paired options (certificate and key, user and password file) together, so the later
 * functions can rely on them. prepareSelfSignedTls rewrites the certificate and key paths in
 * options, so it has to run before webServerOptions copies them.
 */
#include "server/web/WebCommandLine.h"

#include <cstdio>

#include "platform/SecretFile.h"
#include "server/web/SelfSignedCertificate.h"

namespace ostrel {
namespace {

constexpr const char* kDemoUser = "demo";
constexpr const char* kDemoPassword = "demo";

}  // namespace

// Each option writes straight into the given struct, so its initial values are the defaults that
// capture_default_str shows in the help.
void addWebOptions(CLI::App& app, WebCommandLine& options) {
  app.add_option("--web-port", options.port, "TCP port of the web service (login, server list, ...)")
      ->check(CLI::Range(0, 65535));
  auto* cert = app.add_option("--tls-cert", options.tlsCertFile, "PEM certificate: serve the web side over HTTPS")
                   ->check(CLI::ExistingFile);
  auto* key = app.add_option("--tls-key", options.tlsKeyFile, "PEM private key of --tls-cert")->check(CLI::ExistingFile);
  // The two needs together make either of --tls-cert or --tls-key given alone a parse error.
  cert->needs(key);
  key->needs(cert);
  // Cannot be combined with a given certificate or key, since prepareSelfSignedTls would overwrite
  // both paths.
  app.add_flag("--tls-self-signed", options.tlsSelfSigned,
               "serve the web side over HTTPS with a certificate of its own, made once in DATA-DIR/tls (web.crt "
               "is what clients trust)")
      ->excludes(cert)
      ->excludes(key);
  auto* user = app.add_option("--add-user", options.addUser,
                              "add the web account NAME (or give it a new password), then exit");
  auto* passwordFile = app.add_option("--password-file", options.passwordFile,
                                      "file holding the password of --add-user (one line)")
                           ->check(CLI::ExistingFile);
  // As with the TLS pair, --add-user and --password-file are accepted only together.
  user->needs(passwordFile);
  passwordFile->needs(user);
  auto* version = app.add_option("--update-version,--latest-version", options.latestVersion,
                                 "newest client version the login offers (the client updates when it is newer "
                                 "than its own)");
  // Accepted only with --update-version, the version its manifest is of.
  app.add_option("--update-file", options.updateFile,
                 "signed client release to offer (PROGRAM.sig beside it holds its signed manifest, of "
                 "--update-version)")
      ->check(CLI::ExistingFile)
      ->needs(version);
  app.add_option("--server-name", options.quoteServerName, "this server's name in the quote-server list");
  app.add_option("--other-server", options.otherQuoteServers,
                 "a further quote server for the list, as NAME,ADDRESS (repeatable)");
  // A reference, so the options below fill options.limits in place; its time-outs are set later in
  // webServerOptions.
  WebLimits& limits = options.limits;
  app.add_option("--web-max-connections", limits.maxConnections,
                 "web connections held at once; one more is answered 503 and closed")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--web-max-connections-per-address", limits.maxConnectionsPerAddress,
                 "web connections held at once from one address; one more is answered 503 and closed")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--web-threads", limits.threads, "workers answering pages and heartbeats")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  // A value of 0 leaves the count to the server, which takes the core count clamped to 1 through
  // 16.
  app.add_option("--web-login-threads", limits.loginThreads,
                 "workers answering logins, each hash taking 64 MiB (0: one per core, at most 16)")
      ->check(CLI::Range(0, 256))
      ->capture_default_str();
  app.add_option("--web-login-queue", limits.maxWaitingLogins,
                 "logins waiting for a worker; one more is answered 503")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  // The upper bound 16 << 20 is 16777216 bytes (16 MiB).
  app.add_option("--web-max-head-bytes", limits.head.maxHeadBytes,
                 "bytes of a request's line and header fields; more is answered 431 and closed")
      ->check(CLI::Range(1024, 16 << 20))
      ->capture_default_str();
  app.add_option("--web-max-header-fields", limits.head.maxFields,
                 "header fields of a request; more are answered 431 and closed")
      ->check(CLI::Range(8, 100000))
      ->capture_default_str();
  // The upper bound 256 << 20 is 268435456 bytes; 0 is allowed.
  app.add_option("--web-max-body-bytes", limits.head.maxBodyBytes,
                 "bytes of a request body; a longer one is answered 413 and closed")
      ->check(CLI::Range(0, 256 << 20))
      ->capture_default_str();
  app.add_option("--login-failures", options.login.failuresPerName,
                 "failed logins for one name from one address within the window that lock that name from that "
                 "address")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  app.add_option("--login-address-failures", options.login.failuresPerAddress,
                 "failed logins from one address, any names, within the window that lock that address")
      ->check(CLI::Range(1, 1000000))
      ->capture_default_str();
  app.add_option("--login-window-seconds", options.login.windowSeconds, "seconds over which failed logins count")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  app.add_option("--login-lock-seconds", options.login.lockSeconds, "seconds a login lock lasts")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
}

// Returns nothing when --add-user is empty, so the caller goes on to start the server. Otherwise
// it returns the exit code: 1 on failure, with the reason on stderr, and 0 once the password is
// stored.
std::optional<int> runAccountCommand(const WebCommandLine& options, const std::string& dataDir) {
  if (options.addUser.empty()) return std::nullopt;
  std::string error;
  const auto password = readSecretFile(options.passwordFile);
  // When the file cannot be read, this reason stands and setPassword is never called, because the
  // condition below tests password first.
  if (!password) error = "cannot read the password file " + options.passwordFile;
  AccountStore accounts(AccountStore::pathIn(dataDir));
  if (!password || !accounts.setPassword(options.addUser, *password, &error)) {
    std::fprintf(stderr, "ostrel-server: cannot add the account %s: %s\n", options.addUser.c_str(), error.c_str());
    return 1;
  }
  std::fprintf(stderr, "ostrel-server: account %s saved in %s\n", options.addUser.c_str(),
               AccountStore::pathIn(dataDir).c_str());
  return 0;
}

// has short-circuits, so an existing demo account keeps its password, and error is touched only
// when the account has to be written.
bool ensureDemoAccount(const std::string& dataDir, std::string* error) {
  AccountStore accounts(AccountStore::pathIn(dataDir));
  return accounts.has(kDemoUser) || accounts.setPassword(kDemoUser, kDemoPassword, error);
}

bool prepareSelfSignedTls(WebCommandLine& options, const std::string& dataDir, const std::string& bindAddress,
                          std::string* error) {
  // Without --tls-self-signed, the options are left as given and the call succeeds.
  if (!options.tlsSelfSigned) return true;
  // The certificate's names come from the bind address. On failure the reason is left in *error
  // and options stay unchanged.
  const auto files = ensureSelfSignedCertificate(dataDir, selfSignedNamesFor(bindAddress), error);
  if (!files) return false;
  options.tlsCertFile = files->certFile;
  options.tlsKeyFile = files->keyFile;
  return true;
}

WebSettings webSettings(const WebCommandLine& options, const std::string& dataDir, const std::string& bindAddress,
                        ServerClock clock) {
  WebSettings settings;
  settings.dataDir = dataDir;
  settings.clock = std::move(clock);
  settings.latestVersion = options.latestVersion;
  settings.quoteServerName = options.quoteServerName;
  settings.quoteServerAddress = bindAddress;
  settings.otherQuoteServers = options.otherQuoteServers;
  settings.loginLimits = options.login;
  return settings;
}

WebServerOptions webServerOptions(const WebCommandLine& options, const std::string& bindAddress, bool verbose) {
  WebServerOptions server;
  // The option check keeps the port within 0 to 65535, so the cast does not wrap. With 0, the
  // server reports the port the system bound.
  server.port = static_cast<std::uint16_t>(options.port);
  server.bindAddress = bindAddress;
  server.tlsCertFile = options.tlsCertFile;
  server.tlsKeyFile = options.tlsKeyFile;
  server.verbose = verbose;
  server.limits = options.limits;
  // These overwrite whatever limits held; for example, an idle time-out of 30 becomes a 30-second
  // limit for the whole request.
  server.limits.requestTimeout = std::chrono::seconds(options.idleTimeoutSeconds);
  server.limits.headTimeout = std::chrono::milliseconds(options.headTimeoutMilliseconds);
  return server;
}

}  // namespace ostrel
