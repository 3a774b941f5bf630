#include "app/AppRun.h"

#include <QApplication>
#include <QMessageBox>
#include <unistd.h>

#include <cstdio>

#include "app/LoginDialog.h"
#include "app/MainFrame.h"
#include "app/ProgramIcon.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "formula/LocalFormulaSet.h"
#include "market/BlockDirectory.h"
#include "market/ClientDataTree.h"
#include "market/GapAdjustSettings.h"
#include "market/MarketDataStore.h"
#include "market/SkinDirectory.h"
#include "market/UserStockList.h"
#include "net/AutoUpdate.h"
#include "net/HttpClient.h"
#include "net/OfflineSource.h"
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

constexpr const char* kNoLocalDataText = "本地没有行情数据，无法脱机浏览。请先登录，或用 ostrel-cli import 导入数据。";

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

class SilentProgress : public SyncProgress {
 public:
  void step(int, const std::string&, const std::string&) override {}
};

// A store over the local files whose every request fails at once; false, with no store
// left, when the folder holds no code list.
bool openLocalSession(OfflineSource& offline) {
  setDataSourceOverride(&offline);
  MarketDataStore* store = MarketDataStore::instance();
  store->setFormulaSet(std::make_unique<LocalFormulaSet>(store->tree().formulaPath()));
  SilentProgress progress;
  if (runLocalLoad(*store, progress)) return true;
  MarketDataStore::destroy();
  setDataSourceOverride(nullptr);
  return false;
}

}  // namespace

bool prepareSession(const AppOptions& options) {
  if (!options.dataDir.empty()) setClientDataRoot(options.dataDir);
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

int runClient(const RunSteps& steps) {
  makeProcessObjects();

  int result = 0;
  std::unique_ptr<StartupThread> background;
  OfflineSource offline;
  StartupOutcome outcome = steps.login(background);
  while (outcome != StartupOutcome::Quit) {
    const bool local = outcome == StartupOutcome::Offline;
    if (local && !openLocalSession(offline)) {
      steps.tell(kNoLocalDataText);
      outcome = steps.login(background);
      continue;
    }
    auto frame = std::make_unique<MainFrame>(*MarketDataStore::instance(), steps.services(local ? &offline : nullptr));
    result = steps.exec(*frame);
    const bool relogin = frame->reloginRequested();
    endSession(frame, background);
    // The next login's store asks the quote service again.
    if (local) setDataSourceOverride(nullptr);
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
  QApplication::setWindowIcon(programIcon());
  FormulaEngine engine;
  LoginServices login;
  login.runIniPath = options.config.empty() ? runIniPath() : options.config;
  login.commandLine = options.service;
  if (executableIsWritable()) {
    login.executablePath = runningExecutablePath();
    login.programDirectory = programDirectory();
  } else {
    login.packagedInstall = true;
  }

  RunSteps steps;
  bool startOffline = options.offline;
  steps.login = [&login, &startOffline](std::unique_ptr<StartupThread>& thread) {
    // The addresses and the client are read afresh: the previous login may have changed them.
    applyServiceSettings(login, IniFile::load(login.runIniPath).value_or(IniFile()));
    if (startOffline) {
      startOffline = false;
      return StartupOutcome::Offline;
    }
    login.http = HttpClient::instance();
    return runLogin(login, thread);
  };
  steps.services = [&engine, &login](DataSource* offline) {
    FrameServices services;
    services.chart.engine = &engine;
    services.chart.library = formulaLibrary();
    services.chart.images = ImageCache::instance();
    services.chart.paneConfigPath = clientDataTree().paneLayoutPath();
    // The user who logged in keeps drawings of their own.
    services.chart.drawingFile = [](StockId id) { return clientDataTree().drawingFile(userName(), id); };
    services.chart.contentBase = contentBase();
    services.users = UserStockList::instance();
    services.webBase = webBaseUrl();
    services.runIniPath = login.runIniPath;
    if (offline) {
      services.source = offline;
      services.offline = true;
    } else {
      services.source = QuoteService::instance();
      services.quotes = QuoteService::instance();
      services.backgroundJobs = true;
    }
    return services;
  };
  steps.tell = [](const std::string& text) {
    QMessageBox::information(nullptr, QString::fromUtf8("提示"), QString::fromStdString(text));
  };
  steps.exec = [&app](MainFrame& frame) {
    frame.show();
    return app.exec();
  };
  return runClient(steps);
}

}  // namespace ostrel
