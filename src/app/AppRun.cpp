#include "app/AppRun.h"

#include <QApplication>
#include <QMessageBox>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/KLineWindow.h"
#include "app/LoginDialog.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "market/DataPaths.h"
#include "market/GapAdjustSettings.h"
#include "market/MarketDataStore.h"
#include "market/SkinDirectory.h"
#include "net/AutoUpdate.h"
#include "net/HttpClient.h"
#include "net/QuoteService.h"
#include "net/StartupSync.h"
#include "platform/AppFolders.h"
#include "platform/ProcessObjects.h"
#include "platform/ProgramDirectory.h"
#include "platform/SessionValues.h"
#include "platform/qt/ImageCache.h"
#include "views/ChartSettings.h"

namespace ostrel {
namespace {

std::string contentBase() {
  std::string base = webBaseUrl();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

bool prepareSession(const AppOptions& options) {
  if (!options.dataDir.empty()) setDataRoot(options.dataDir);
  if (!options.host.empty()) setQuoteServerHost(options.host);
  if (!options.web.empty()) setWebBaseUrl(options.web.back() == '/' ? options.web : options.web + "/");
  // A folder that exists but is not ours to write fails here, not at the first save.
  return ensureDataDirectories() && access(dataRoot().c_str(), W_OK | X_OK) == 0;
}

void showDataRootError() {
  const std::string root = dataRoot();
  std::fprintf(stderr, "ostrel: cannot create or write the data directory %s\n", root.c_str());
  QMessageBox::critical(nullptr, QString::fromUtf8("提示"),
                        QString::fromUtf8("无法创建或写入数据目录：\n%1\n\n请检查该目录的权限，或用 --data-dir 指定其他目录。")
                            .arg(QString::fromStdString(root)));
}

std::vector<std::uint16_t> quotePortsOf(const AppOptions& options) {
  if (options.port > 0) return {static_cast<std::uint16_t>(options.port)};
  return kQuotePorts;
}

int runApp(const AppOptions& options, QApplication& app) {
  // The process-wide objects the windows use, made before the first window.
  GapAdjustSettings::instance();
  ImageCache* images = ImageCache::instance();
  SkinDirectory::instance();
  FormulaLibrary* library = formulaLibrary();
  ChartSettings::instance();
  FormulaEngine engine;

  int result = 0;
  std::unique_ptr<StartupThread> background;
  // The session begins with the login window, which runs the synchronisation after a good login.
  HttpClient http(true);
  LoginServices login;
  login.runIniPath = options.config.empty() ? runIniPath() : options.config;
  login.webBase = webBaseUrl();
  login.http = &http;
  login.ports = quotePortsOf(options);
  login.quoteHost = options.host;
  if (executableIsWritable()) {
    login.executablePath = runningExecutablePath();
    login.programDirectory = programDirectory();
  } else {
    login.packagedInstall = true;
  }
  if (runLogin(login, background) == StartupOutcome::Ready) {
    KLineServices services;
    services.engine = &engine;
    services.library = library;
    services.images = images;
    services.paneConfigPath = paneLayoutPath();
    services.contentBase = contentBase();
    auto window = std::make_unique<KLineWindow>(*MarketDataStore::instance(), services);
    window->show();
    result = app.exec();
    // Teardown: polling and notifications stop, the background downloads end, the quote
    // service goes, then the store, which writes every dirty file.
    window->detach();
    stopStartupThread(background);
    QuoteService::destroy();
    window.reset();
  }
  QuoteService::destroy();
  MarketDataStore::destroy();
  destroyProcessObjects();
  return result;
}

}  // namespace ostrel
