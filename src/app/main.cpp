// ostrel: the desktop client.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/AppIcon.h"
#include "app/AppRun.h"
#include "app/QtChineseTexts.h"
#include "formula/FormulaKeyFile.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramVersion.h"
#include "platform/SingleInstance.h"
#include "qt/InstanceServer.h"

namespace {

constexpr const char* kStartFailedText = "启动失败";

// The instance lock is held by a program that neither answers nor may be ended.
int reportStartFailure(int argc, char** argv, const std::string& lockPath) {
  std::fprintf(stderr, "ostrel: %s: %s is held by another program\n", kStartFailedText, lockPath.c_str());
  QApplication app(argc, argv);
  ostrel::installQtChineseTexts(app);
  ostrel::useAppIcon();
  QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromUtf8(kStartFailedText), QMessageBox::Ok);
  box.exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ostrel::AppOptions options;
  std::string web;
  std::string formulaKeyFile;
  CLI::App cli{"Ostrel desktop client"};
  cli.set_version_flag("--version", ostrel::versionText("ostrel"));
  cli.add_option("--data-dir", options.dataDir, "data directory (default: hqdata next to the program, or ~/.local/share/ostrel/hqdata)");
  cli.add_option("--config", options.config, "run.ini to use (default: next to the program, or ~/.config/ostrel/run.ini)");
  cli.add_option("--web", web, "address of the web service, over run.ini's (default: http://127.0.0.1:8080/)");
  cli.add_option("--host", options.service.quoteServer, "IPv4 address of the quote server, over the service's list and run.ini's")
      ->check(CLI::ValidIPV4);
  cli.add_option("--port", options.service.quotePort, "port of the quote server, over run.ini's (default: probe 443, 22, 50002)")
      ->check(CLI::Range(1, 65535));
  cli.add_option(ostrel::kFormulaKeyFileOption, formulaKeyFile, ostrel::kFormulaKeyFileHelp);
  cli.add_flag("--offline", options.offline, "browse the local data without logging in (脱机浏览)");
  // Qt takes its own options (-platform and the like) from what CLI11 leaves.
  cli.allow_extras();
  CLI11_PARSE(cli, argc, argv);
  if (!web.empty()) {
    const auto address = ostrel::normalWebAddress(web);
    if (!address) {
      std::fprintf(stderr, "ostrel: --web %s: not an http:// or https:// address\n", web.c_str());
      return 2;
    }
    options.service.webAddress = *address;
  }
  // The key deciphers formula.dat, which the start-up synchronisation loads.
  if (std::string error; !formulaKeyFile.empty() && !ostrel::loadFormulaKeyFile(formulaKeyFile, error)) {
    std::fprintf(stderr, "ostrel: %s\n", error.c_str());
    return 2;
  }

  // One client per user. A second start brings the running one to the front and ends
  // here, before anything below could create or write a file.
  ostrel::InstanceLock instanceLock(ostrel::InstanceLock::pathFor(ostrel::kClientLockName));
  const std::string channelPath = ostrel::channelPathFor(instanceLock.path());
  switch (ostrel::claimSingleInstance(instanceLock, channelPath)) {
    case ostrel::StartRole::HandedOver:
    case ostrel::StartRole::Unusable:  // as when no instance guard can be made: end quietly
      return 0;
    case ostrel::StartRole::Failed:
      return reportStartFailure(argc, argv, instanceLock.path());
    case ostrel::StartRole::First:
      break;
  }

  QApplication app(argc, argv);
  ostrel::installQtChineseTexts(app);
  ostrel::useAppIcon();
  ostrel::InstanceServer instanceServer(channelPath);
  if (!ostrel::prepareSession(options)) {
    ostrel::showDataRootError();
    return 2;
  }
  return ostrel::runApp(options, app);
}
