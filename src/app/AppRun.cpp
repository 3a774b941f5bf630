#include "app/AppRun.h"

#include <QApplication>
#include <QMessageBox>
#include <unistd.h>

#include <cstdio>

#include "app/LoginDialog.h"
#include "app/MainFrame.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "market/BlockDirectory.h"
#include "market/ClientDataTree.h"
#include "market/GapAdjustSettings.h"
#include "market/MarketDataStore.h"
#include "market/SkinDirectory.h"
#include "market/UserStockList.h"
#include "net/AutoUpdate.h"
#include "net/HttpClient.h"
#include "net/QuoteService.h"
#include "net/StartupSync.h"
#include "platform/AppFolders.h"
#include "platform/ProcessObjects.h"
#include "platform/ProgramDirectory.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"
#include "qt/ImageCache.h"
#include "views/common/ChartSettings.h"

namespace ostrel {
namespace {

std::string contentBase() {
  std::string base = webBaseUrl();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// The process-wide objects the windows use, in their order, before the first window.
void makeProcessObjects() {
  HttpClient::instance();
  GapAdjustSettings::instance();
  SkinDirectory* skin = SkinDirectory::instance();
  ImageCache::useSkinFolder(skin ? skin->path() : std::string());
  ImageCache::instance();
  UserStockList::instance();
  formulaLibrary();
  ChartSettings::instance();
  BlockDirectory::instance();
}

// A frame's session ends: its polling and notifications stop, the background downloads
// end, the quote service goes (answering what waits), the frame, then the store, which
// writes every dirty file.
void endSession(std::unique_ptr<MainFrame>& frame, std::unique_ptr<StartupThread>& background) {
  frame->stopJobs();
  stopStartupThread(background);
  QuoteService::destroy();
  frame.reset();
  MarketDataStore::destroy();
}

}  // namespace

bool prepareSession(const AppOptions& options) {
  if (!options.dataDir.empty()) setClientDataRoot(options.dataDir);
  if (!options.host.empty()) setQuoteServerHost(options.host);
  if (!options.web.empty()) setWebBaseUrl(options.web.back() == '/' ? options.web : options.web + "/");
  // A folder that exists but is not ours to write fails here, not at the first save.
  const DataTree tree = clientDataTree();
  return tree.ensureDirectories() && access(tree.root().c_str(), W_OK | X_OK) == 0;
}

void showDataRootError() {
  const std::string root = clientDataTree().root();
  std::fprintf(stderr, "ostrel: cannot create or write the data directory %s\n", root.c_str());
  QMessageBox::critical(nullptr, QString::fromUtf8("提示"),
                        QString::fromUtf8("无法创建或写入数据目录：\n%1\n\n请检查该目录的权限，或用 --data-dir 指定其他目录。")
                            .arg(QString::fromStdString(root)));
}

std::vector<std::uint16_t> quotePortsOf(const AppOptions& options) {
  if (options.port > 0) return {static_cast<std::uint16_t>(options.port)};
  return kQuotePorts;
}

int runClient(const RunSteps& steps) {
  makeProcessObjects();

  int result = 0;
  std::unique_ptr<StartupThread> background;
  StartupOutcome outcome = steps.login(background);
  while (outcome == StartupOutcome::Ready) {
    auto frame = std::make_unique<MainFrame>(*MarketDataStore::instance(), steps.services());
    result = steps.exec(*frame);
    const bool relogin = frame->reloginRequested();
    endSession(frame, background);
    if (!relogin) break;
    trace("-> re-login\n");
    outcome = steps.login(background);
  }
  // A cancelled login may have left a session behind.
  stopStartupThread(background);
  QuoteService::destroy();
  MarketDataStore::destroy();
  destroyProcessObjects();
  return result;
}

int runApp(const AppOptions& options, QApplication& app) {
  FormulaEngine engine;
  LoginServices login;
  login.runIniPath = options.config.empty() ? runIniPath() : options.config;
  login.ports = quotePortsOf(options);
  login.quoteHost = options.host;
  if (executableIsWritable()) {
    login.executablePath = runningExecutablePath();
    login.programDirectory = programDirectory();
  } else {
    login.packagedInstall = true;
  }

  RunSteps steps;
  steps.login = [&login](std::unique_ptr<StartupThread>& thread) {
    // The web address and the client are read afresh: the previous login may have changed them.
    login.webBase = webBaseUrl();
    login.http = HttpClient::instance();
    return runLogin(login, thread);
  };
  steps.services = [&engine, &login] {
    FrameServices services;
    services.chart.engine = &engine;
    services.chart.library = formulaLibrary();
    services.chart.images = ImageCache::instance();
    services.chart.paneConfigPath = clientDataTree().paneLayoutPath();
    services.chart.contentBase = contentBase();
    services.source = QuoteService::instance();
    services.quotes = QuoteService::instance();
    services.users = UserStockList::instance();
    services.webBase = webBaseUrl();
    services.runIniPath = login.runIniPath;
    services.backgroundJobs = true;
    return services;
  };
  steps.exec = [&app](MainFrame& frame) {
    frame.show();
    return app.exec();
  };
  return runClient(steps);
}

}  // namespace ostrel
