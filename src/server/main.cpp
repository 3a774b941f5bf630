// ostrel-server: the reference quote server over a data directory in the client's layout.
#include <CLI/CLI.hpp>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "market/DataTree.h"
#include "server/quote/QuoteServer.h"
#include "server/formulas/FormulaHandler.h"
#include "server/demo/DemoMarket.h"
#include "server/handlers/DataHandlers.h"
#include "server/feed/FeedServer.h"
#include "platform/ProgramDirectory.h"
#include "platform/ProgramVersion.h"
#include "server/web/WebCommandLine.h"
#include "server/web/UpdateEndpoint.h"
#include "server/marketweb/MarketEndpoints.h"
#include "server/web/MessageCommand.h"
#include "server/web/WebEndpoints.h"

namespace {

// Written by the handler and read by the wait loop at the end of main; sig_atomic_t makes the
// write from a handler well defined.
volatile std::sig_atomic_t stopSignal = 0;
void onSignal(int) { stopSignal = 1; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Ostrel reference server"};
  app.set_version_flag("--version", ostrel::versionText("ostrel-server"));
  // --help, and the manual page made from it, name every default.
  app.option_defaults()->always_capture_default();
  // Defaults shown by --help: data in hqdata, the quote port 50002 on the loopback address.
  std::string dataDir = "hqdata";
  int quotePort = 50002;
  std::string bindAddress = "127.0.0.1";
  bool verbose = false;
  app.add_option("--data-dir", dataDir, "data directory in the client's file layout");
  app.add_option("--quote-port", quotePort, "TCP port of the quote protocol")->check(CLI::Range(0, 65535));
  app.add_option("--bind", bindAddress, "IPv4 address to listen on");
  app.add_flag("--verbose", verbose, "one log line per request");
  std::string formulaDir, formulaKeyFile;
  app.add_option("--formulas-dir,--formulas", formulaDir,
                 "folder of the formula set (default: the set installed with the program)");
  bool noFormulas = false;
  // Giving both --no-formulas and --formulas-dir is rejected while parsing.
  app.add_flag("--no-formulas", noFormulas, "start without a formula set (formula requests get no reply)")
      ->excludes("--formulas-dir");
  app.add_option("--formula-key-file", formulaKeyFile, "file holding the 61-character formula cipher key");
  // 0 means the real clock; a positive value fixes the clock for every handler and is also handed
  // to the demo generator and the message command.
  std::int64_t now = 0;
  app.add_option("--now", now, "serve as if the clock read this Unix time (repeatable runs)")->check(CLI::PositiveNumber);
  bool demo = false;
  ostrel::DemoOptions demoOptions;
  app.add_flag("--demo", demo, "generate a demo market into the data directory when it holds none");
  app.add_option("--stocks", demoOptions.stocks, "number of stocks of the demo market")->check(CLI::Range(10, 8000));
  app.add_option("--seed", demoOptions.seed, "seed of the demo market (the same seed gives the same files)");
  ostrel::WebCommandLine web;
  ostrel::addWebOptions(app, web);
  ostrel::PostMessageOptions postMessage;
  ostrel::addPostMessageOptions(app, postMessage);
  ostrel::QuoteServerLimits limits;
  app.add_option("--max-connections", limits.maxConnections,
                 "quote connections served at once; one more is closed without an answer")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--max-connections-per-address", limits.maxConnectionsPerAddress,
                 "quote connections served at once from one address; one more is closed without an answer")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--idle-timeout", web.idleTimeoutSeconds, "seconds a web client has to send its whole request")
      ->check(CLI::Range(1, 3600))
      ->capture_default_str();
  app.add_option("--head-timeout-ms", web.headTimeoutMilliseconds,
                 "milliseconds from connect to the end of a request's head: the quote port's 16-byte request, "
                 "a web request's line and header fields")
      ->check(CLI::Range(50, 3600000))
      ->capture_default_str();
  // Given in megabytes and shifted to bytes at install, so 64 becomes 67108864; the default is the
  // cache's own default in whole megabytes.
  std::size_t replyCacheMegabytes = ostrel::CompressedBodies::kDefaultMaxBytes >> 20;
  app.add_option("--reply-cache-mb", replyCacheMegabytes,
                 "megabytes of compressed bar and tick replies kept for the next client asking the same (0: none)")
      ->check(CLI::Range(0, 65536));
  int feedPort = 0;
  std::string feedTokenFile;
  app.add_option("--feed-port", feedPort, "TCP port taking live snapshots of the quote table (0: no feed)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--feed-token-file", feedTokenFile, "file holding the token a feed must present");
  CLI11_PARSE(app, argc, argv);
  // A feed port without a token file is a usage error with exit code 2, checked before any data is
  // touched.
  if (feedPort > 0 && feedTokenFile.empty()) {
    std::fprintf(stderr, "ostrel-server: --feed-port needs --feed-token-file\n");
    return 2;
  }
  // One option bounds the head of both a quote request and a web request.
  limits.requestTimeout = std::chrono::milliseconds(web.headTimeoutMilliseconds);
  const ostrel::DataTree tree(dataDir);
  // Account and message commands run here when asked for and return their exit code, before the
  // demo, the signals or any listener.
  if (const auto exitCode = ostrel::runAccountCommand(web, dataDir)) return *exitCode;
  if (const auto exitCode = ostrel::runPostMessageCommand(postMessage, dataDir, now)) return *exitCode;

  // The demo market is generated before any port opens, so the first request already finds its
  // files; failure exits with 1.
  if (demo) {
    demoOptions.now = now;
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    if (!ostrel::generateDemoMarket(tree, demoOptions, &error)) {
      std::fprintf(stderr, "ostrel-server: cannot generate the demo market in %s: %s\n", dataDir.c_str(), error.c_str());
      return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "ostrel-server: demo market ready in %s (%.2f s)\n", dataDir.c_str(), seconds);
    if (!ostrel::ensureDemoAccount(dataDir, &error)) {
      std::fprintf(stderr, "ostrel-server: cannot make the demo account: %s\n", error.c_str());
      return 1;
    }
  }

  // Loaded before anything listens, so a bad update file stops startup.
  std::shared_ptr<const ostrel::UpdateRelease> release;
  if (!web.updateFile.empty()) {
    std::string error;
    release = ostrel::loadUpdateRelease(web.updateFile, web.latestVersion, &error);
    if (!release) {
      std::fprintf(stderr, "ostrel-server: cannot offer the release %s: %s\n", web.updateFile.c_str(), error.c_str());
      return 1;
    }
  }

  // SIGINT and SIGTERM stay blocked everywhere except in sigsuspend() below, so the
  // server's threads never take them and none is lost between the check and the wait.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  sigset_t stopSignals, previous;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Every thread started after this line inherits the blocked mask, which is why the block comes
  // before the servers start.
  pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);

  ostrel::QuoteServer server;
  server.setVerbose(verbose);
  server.setLimits(limits);
  // The same clock goes to the data handlers, the web settings and the market endpoints, so they
  // all agree on the session cutoff.
  const ostrel::ServerClock clock = now > 0 ? ostrel::fixedClock(now) : ostrel::systemClock();
  ostrel::installDataHandlers(server, tree, clock, replyCacheMegabytes << 20);
  // With --no-formulas the formula service is skipped; otherwise a failed install exits with 1
  // before the quote port opens.
  if (noFormulas) std::fprintf(stderr, "ostrel-server: started without formulas (--no-formulas)\n");
  else if (!ostrel::installFormulaService(server, formulaDir, formulaKeyFile)) return 1;
  // The port fits 16 bits after CLI::Range checked it; the message below reads the port back from
  // the server.
  if (!server.start(static_cast<std::uint16_t>(quotePort), bindAddress)) {
    std::fprintf(stderr, "ostrel-server: cannot listen on %s:%d\n", bindAddress.c_str(), quotePort);
    return 1;
  }
  std::fprintf(stderr, "ostrel-server: quote protocol on %s:%u, data in %s\n", bindAddress.c_str(),
               static_cast<unsigned>(server.port()), dataDir.c_str());
  std::unique_ptr<ostrel::FeedServer> feed;
  if (feedPort > 0) {
    std::string error;
    // An empty token is taken as failure, with the reason in error.
    const std::string token = ostrel::readFeedToken(feedTokenFile, error);
    if (token.empty()) {
      std::fprintf(stderr, "ostrel-server: %s\n", error.c_str());
      return 1;
    }
    feed = std::make_unique<ostrel::FeedServer>(tree, token);
    if (!feed->start(static_cast<std::uint16_t>(feedPort), bindAddress, error)) {
      std::fprintf(stderr, "ostrel-server: feed: %s\n", error.c_str());
      return 1;
    }
    std::fprintf(stderr, "ostrel-server: live feed on %s:%u\n", bindAddress.c_str(), static_cast<unsigned>(feed->port()));
  }
  ostrel::WebRegistry webEndpoints;
  ostrel::installWebEndpoints(webEndpoints,
                              std::make_shared<ostrel::WebContext>(ostrel::webSettings(web, dataDir, bindAddress, clock)));
  // Rankings, pools and diagnoses computed from the served market, the pools with the
  // formula set the quote side serves.
  ostrel::installMarketEndpoints(webEndpoints, tree, clock,
                                 formulaDir.empty() ? ostrel::findFormulaSetDirectory(ostrel::programDirectory()) : formulaDir);
  if (release) ostrel::addUpdateEndpoint(webEndpoints, release);
  // The certificate is prepared after the endpoints are registered and before the web server
  // starts; failure exits with 1.
  if (std::string error; !ostrel::prepareSelfSignedTls(web, dataDir, bindAddress, &error)) {
    std::fprintf(stderr, "ostrel-server: --tls-self-signed: %s\n", error.c_str());
    return 1;
  }
  // The registry is moved into the web server, so endpoints must all be added before this line.
  ostrel::WebServer webServer(std::move(webEndpoints));
  if (std::string error; !webServer.start(ostrel::webServerOptions(web, bindAddress, verbose), &error)) {
    std::fprintf(stderr, "ostrel-server: web service: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "ostrel-server: web service on %s://%s:%u/\n", webServer.tls() ? "https" : "http",
               bindAddress.c_str(), static_cast<unsigned>(webServer.port()));
  if (web.tlsSelfSigned) {
    std::fprintf(stderr, "ostrel-server: clients trust its certificate %s ([Web] CaFile= in run.ini)\n",
                 web.tlsCertFile.c_str());
  }

  while (!stopSignal) sigsuspend(&previous);
  // Reached once a stop signal has set the flag; the web server, the feed and the quote server
  // stop in the reverse of their start order.
  webServer.stop();
  if (feed) feed->stop();
  server.stop();
  return 0;
}
