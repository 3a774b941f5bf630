// ostrel-cli login: the login request of the client, with the proxy settings and the web
// address of run.ini, optionally saving the credentials there as the login dialog does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/Commands.h"
#include "net/Login.h"
#include "net/LoginSettings.h"
#include "net/WebPaths.h"
#include "net/ProxySettings.h"
#include "net/ServiceSettings.h"
#include "net/TrustedCertificate.h"
#include "platform/AppFolders.h"
#include "platform/FileProblem.h"
#include "platform/SecretFile.h"
#include "platform/SessionValues.h"

namespace ostrel::cli {
namespace {

// Empty strings mean that an option was not given.
struct LoginOptions {
  std::string web;  // empty: run.ini's, else the built-in address
  std::string user;
  std::string passwordFile;
  std::string config;
  std::string dataDir;
  std::string caFile;  // empty: run.ini's CaFile, if any
  bool save = false;
};

// --config names run.ini itself; --data-dir the run.ini of the client of that data
// folder; neither, the one this program's own client uses.
std::string runIniOf(const LoginOptions& options) {
  // --config takes precedence over --data-dir, and the two options exclude each other at parse
  // time, so at most one is set.
  if (!options.config.empty()) return options.config;
  if (!options.dataDir.empty()) return runIniPathForDataRoot(options.dataDir);
  return runIniPath();
}

int runLogin(const LoginOptions& options) {
  // The password is read first, so a missing password file fails before run.ini is opened.
  const auto password = readSecretFile(options.passwordFile);
  if (!password) {
    std::fprintf(stderr, "login: cannot read the password file %s: %s\n", options.passwordFile.c_str(),
                 readProblem(options.passwordFile, "unreadable").c_str());
    return kFailed;
  }
  const std::string iniPath = runIniOf(options);
  auto runIni = IniFile::load(iniPath);
  if (!runIni) {
    std::fprintf(stderr, "login: cannot read %s: %s\n", iniPath.c_str(), readProblem(iniPath, "unreadable").c_str());
    return kFailed;
  }
  // The same box decrypts the proxy settings and, with --save, protects the stored credentials, so
  // both use the default key file.
  const SecretBox box(SecretBox::defaultKeyPath());
  HttpClient client(true);
  applyProxySettings(loadProxySettings(*runIni, box), client);

  ServiceSettings service = loadServiceSettings(*runIni);
  // The certificate is checked before it replaces run.ini's CaFile; a bad file is a usage error
  // and nothing is sent.
  if (!options.caFile.empty()) {
    if (!isCertificateFile(options.caFile)) {
      std::fprintf(stderr, "login: --ca-file %s: not a readable PEM certificate file\n", options.caFile.c_str());
      return kUsageError;
    }
    // Kept as an absolute path: the client does not start in this folder.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(options.caFile, ec);
    // When the absolute path cannot be formed, the path is kept as given.
    service.caFile = ec ? options.caFile : absolute.lexically_normal().string();
  }
  // Trust is set up after the --ca-file override, so the override decides which certificate the
  // request trusts.
  trustServiceCertificate(service);
  std::string base = webBaseOf(service);
  if (!options.web.empty()) {
    const auto address = normalWebAddress(options.web);
    if (!address) {
      std::fprintf(stderr, "login: --web %s: not an http:// or https:// address\n", options.web.c_str());
      return kUsageError;
    }
    base = *address;
  }
  const LoginResult result = requestLogin(client, base, options.user, *password);
  if (!result.reply.succeeded) {
    // The reply's own text (shown by the login window) first, then why no reply came.
    std::fprintf(stderr, "%s\n", result.reply.failureText.c_str());
    // The reply's text comes first. With no answer, and a user and password both given, the fetch
    // failure is added. With an answer, a refusal line is added. In any other case, only the reply
    // text is shown.
    if (!result.answered && !options.user.empty() && !password->empty())
      std::fprintf(stderr, "login: %s%s: %s\n", base.c_str(), std::string(webPath(WebPage::Login).path).c_str(), result.lastFetch.text().c_str());
    else if (result.answered)
      std::fprintf(stderr, "login: %s%s refused the login\n", base.c_str(), std::string(webPath(WebPage::Login).path).c_str());
    return kFailed;
  }
  // On success, four lines go to stdout: status, server time (an empty line when absent), latest
  // version, and message.
  std::printf("%s\n%s\n%lld\n%s\n", result.reply.status.c_str(),
              result.reply.serverTime ? std::to_string(*result.reply.serverTime).c_str() : "",
              static_cast<long long>(result.reply.latestVersion), result.reply.message.c_str());
  if (options.save) {
    // CaFile is written back only when --ca-file was given, so a saved login does not rewrite the
    // existing [Web] setting.
    if (!options.caFile.empty()) saveServiceSettings(*runIni, service);
    // The credentials are placed in the in-memory ini, and the file is written once below. If
    // protection fails, run.ini is left unwritten.
    if (!saveCredentials(*runIni, box, options.user, *password, true)) {
      std::fprintf(stderr, "login: cannot protect the credentials: the key file %s cannot be made or holds no valid key\n",
                   box.keyFilePath().c_str());
      return kFailed;
    }
    if (!runIni->save(iniPath)) {
      // errno is read right after the failed save so that the message reflects that write.
      std::fprintf(stderr, "login: cannot write %s: %s\n", iniPath.c_str(), std::strerror(errno));
      return kFailed;
    }
  }
  return 0;
}

void addLoginCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<LoginOptions>();
  CLI::App* login = app.add_subcommand("login", "log in to the web service as the client does");
  login->add_option("--web", options->web,
                    "base address of the web service (default: WebAddress of run.ini's [Service], else " +
                        std::string(defaults::kWebBaseUrl) + ")");
  login->add_option("--user", options->user, "user name")->required();
  login->add_option("--password-file", options->passwordFile, "file holding the password")->required();
  auto* config = login->add_option("--config", options->config, "run.ini to use (default: the client's own)");
  login->add_option("--data-dir", options->dataDir,
                    "the run.ini of the client of this data directory: beside it, or ~/.config/ostrel/run.ini "
                    "for the data directory of an installed copy")
      ->excludes(config);
  login->add_option("--ca-file", options->caFile,
                    "PEM certificate to trust for an https:// service besides the system's authorities (the "
                    "server's DATA-DIR/tls/web.crt with --tls-self-signed); with --save kept as CaFile in run.ini's "
                    "[Web]");
  login->add_flag("--save", options->save, "save the user name and password (and --ca-file) to run.ini");
  login->callback([options, &exitCode] { exitCode = runLogin(*options); });
}

}  // namespace

[[maybe_unused]] const bool registered = registerCommand(&addLoginCommand);

}  // namespace ostrel::cli
