// The login window against the reference server's web side and a demo quote server on
// loopback: the dialog start with its server list, good and failed logins, the new-version
// reply, the hyperlinks, the proxy dialog's enabling rules and saving, and the service
// dialog that points the window at another service.
#include "app/LoginDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <unistd.h>

#include "ClientTest.h"
#include "app/ProxyDialog.h"
#include "app/ServiceDialog.h"
#include "net/LoginSettings.h"
#include "net/ProxySettings.h"
#include "net/ServiceSettings.h"
#include "net/StartupSync.h"
#include "platform/ReleaseManifest.h"
#include "platform/ReleaseSignature.h"
#include "server/web/UpdateEndpoint.h"
#include "support/LoopbackWeb.h"

namespace ostrel {
namespace {

// Tests the login window, the proxy dialog and the service dialog against a loopback web side and
// the fixture's demo quote server. The fixture resets the session's service time and user name,
// then starts a web side whose clock, reported latest version and optional signed release each
// test can set. `services()` points the dialog at a run.ini and key file under the test root,
// answers server probes from `latency_` while recording their order, and collects notices and
// opened links in `told_` and `opened_`. Tests then click the dialogs' buttons and check the
// widgets, the session globals and what run.ini holds afterwards.
class LoginDialogTest : public ClientTest {
 protected:
  // Both session globals are cleared before every test, so the checks `serviceNow() == 0` and
  // `userName() == ""` see only what that test's dialog did. The default web side reports
  // `kProgramVersion` as latest, so no update path runs unless a test calls `startWeb` again.
  void SetUp() override {
    ClientTest::SetUp();
    if (HasFatalFailure()) return;
    setServiceNow(0);
    setUserName("");
    startWeb(kProgramVersion);
  }
  // The web side is stopped before the base fixture tears down its own state.
  void TearDown() override {
    web_.reset();
    ClientTest::TearDown();
  }

  // Replaces any running web side. `latestVersion` is what the service reports to a login. The
  // update endpoint is registered only when `release` is given, so a newer version without a
  // release has nothing that can be downloaded.
  void startWeb(std::int64_t latestVersion, std::shared_ptr<const UpdateRelease> release = nullptr) {
    web_.reset();
    WebSettings settings;
    settings.dataDir = serverDir_;
    // The service's time is fixed at `now_`, which is why successful logins can compare
    // `serviceNow()` with it exactly.
    settings.clock = fixedClock(now_);
    settings.latestVersion = latestVersion;
    settings.quoteServerAddress = "127.0.0.1";
    web_ = testing::LoopbackWeb::serveWebSide(settings, [&release](WebRegistry& registry) {
      if (release) addUpdateEndpoint(registry, release);
    });
    ASSERT_TRUE(web_);
  }

  // Built afresh on each call from the current `web_`, so after `startWeb` replaces the web side
  // the next dialog uses the new base.
  LoginServices services() {
    LoginServices s;
    s.runIniPath = (root_ / "run.ini").string();
    s.keyFilePath = (root_ / "secret.key").string();
    s.webBase = web_->base();
    s.chatUrl = "https://chat.example/";
    s.http = &http_;
    s.probe = [this](const std::string& address) {
      probed_.push_back(address);
      const auto found = latency_.find(address);
      return found == latency_.end() ? -1 : found->second;
    };
    // Only the demo quote server's port is offered, not the built-in port list.
    s.ports = {server_->port()};
    s.notify = [this](const QString& text) { told_ << text; };
    s.openUrl = [this](const QUrl& url) { opened_ << url.toString(); };
    return s;
  }
  // A missing or unreadable run.ini gives an empty IniFile, so `value` calls fall back to their
  // defaults instead of failing.
  IniFile runIni() const { return IniFile::load((root_ / "run.ini").string()).value_or(IniFile()); }
  void writeRunIni(const IniFile& ini) const { ASSERT_TRUE(ini.save((root_ / "run.ini").string())); }
  // Uses the same key file path as `services()`, so credentials the dialog saved can be decrypted
  // here and read back.
  SecretBox box() const { return SecretBox((root_ / "secret.key").string()); }

  static QStringList comboItems(const LoginDialog& dialog) {
    QStringList items;
    for (int i = 0; i < dialog.serverCombo()->count(); ++i) items << dialog.serverCombo()->itemText(i);
    return items;
  }
  // Clicks "登录" once the dialog's loop runs and returns how the dialog ended.
  static int loginAndRun(LoginDialog& dialog, const QString& user, const QString& password) {
    dialog.userEdit()->setText(user);
    dialog.passwordEdit()->setText(password);
    // The click is queued with a zero timeout so it runs inside `exec()`'s event loop. A direct
    // click before `exec()` would finish the login before any loop was there to end.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.loginButton()->click(); });
    return dialog.exec();
  }
  // Runs fill on the service dialog once "服务设置" has opened it.
  static void editService(LoginDialog& dialog, std::function<void(ServiceDialog&)> fill) {
    // The timer is armed before the click and fires from the next event loop that runs, then looks
    // for a visible ServiceDialog among the top-level windows. If none is visible, `fill` never
    // runs. `fill` is copied into the lambda, so it stays valid after this function returns.
    QTimer::singleShot(0, &dialog, [fill] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* service = dynamic_cast<ServiceDialog*>(widget);
        if (service && service->isVisible()) fill(*service);
      }
    });
    dialog.serviceButton()->click();
  }

  // The client the dialog uses for its web requests.
  HttpClient http_{true};
  std::unique_ptr<testing::LoopbackWeb> web_;
  // Probe answers by address, in milliseconds. An address that is absent answers -1.
  std::map<std::string, int> latency_;
  // Every address probed, in call order. Tests use it to check both which addresses were tried and
  // the order they were tried in.
  std::vector<std::string> probed_;
  QStringList told_, opened_;
};

TEST_F(LoginDialogTest, StartFillsSavedCredentialsAndTheRefreshedServerList) {
  IniFile ini;
  ASSERT_TRUE(saveCredentials(ini, box(), "张三", "secret", true));
  // Only `SavePassWd` is removed after saving, so the stored name and password stay while the flag
  // is absent.
  ini.removeKey("Global", "SavePassWd");  // missing: the box is checked
  ini.setValue("LiveServer", "0", "旧服务器,10.0.0.1");
  ini.setValue("LiveServer", "1", "北方电信,10.0.0.2");
  // An entry without a comma has no address. It is neither shown in the list nor probed.
  ini.setValue("LiveServer", "2", "no comma");
  writeRunIni(ini);
  latency_ = {{"127.0.0.1", 30}, {"10.0.0.2", 5}};

  LoginDialog dialog(services());
  EXPECT_EQ(dialog.userEdit()->text(), QString::fromUtf8("张三"));
  EXPECT_EQ(dialog.passwordEdit()->text(), "secret");
  EXPECT_TRUE(dialog.savePasswordCheck()->isChecked());
  // Key 0 now comes from the service; the fastest answering server leads the list.
  EXPECT_EQ(comboItems(dialog), QStringList({QString::fromUtf8("北方电信"), QString::fromUtf8("Ostrel行情服务器"),
                                             QString::fromUtf8("北方电信")}));
  EXPECT_EQ(dialog.serverCombo()->currentIndex(), 0);
  EXPECT_EQ(probed_, (std::vector<std::string>{"127.0.0.1", "10.0.0.2"}));
  const IniFile saved = runIni();
  // The chosen server is written back as the default, and key 0 now holds the service's server.
  EXPECT_EQ(saved.value("LiveServer", "default", ""), "北方电信,10.0.0.2");
  EXPECT_EQ(saved.value("LiveServer", "0", ""), "Ostrel行情服务器,127.0.0.1");
  EXPECT_EQ(saved.value("Global", "InstallFlag", ""), "20120522");
}

TEST_F(LoginDialogTest, AStoredDefaultLeadsWithoutProbingAndSavePassWdFalseClearsTheBox) {
  IniFile ini;
  ini.setValue("Global", "SavePassWd", "false");
  ini.setValue("LiveServer", "default", "上次,10.9.9.9");
  writeRunIni(ini);
  LoginDialog dialog(services());
  EXPECT_FALSE(dialog.savePasswordCheck()->isChecked());
  // With a stored default no server is probed. The saved default leads, and the service's server
  // follows.
  EXPECT_TRUE(probed_.empty());
  EXPECT_EQ(comboItems(dialog), QStringList({QString::fromUtf8("上次"), QString::fromUtf8("Ostrel行情服务器")}));
  EXPECT_TRUE(dialog.userEdit()->text().isEmpty());
}

TEST_F(LoginDialogTest, AGoodLoginSetsTheSessionSavesTheCredentialsAndSynchronises) {
  LoginDialog dialog(services());
  ASSERT_EQ(comboItems(dialog), QStringList({QString::fromUtf8("Ostrel行情服务器")}));
  // This host is set before the login to show that a successful login overwrites it with the
  // address the web side reports.
  setQuoteServerHost("10.1.1.1");
  EXPECT_EQ(loginAndRun(dialog, "demo", "demo"), QDialog::Accepted);
  EXPECT_TRUE(told_.isEmpty()) << told_.join("|").toStdString();
  EXPECT_TRUE(dialog.succeeded());
  // A completed login leaves the progress bar at 100 and reports no newer version.
  EXPECT_EQ(dialog.progress(), 100);
  EXPECT_FALSE(dialog.newVersion());
  EXPECT_EQ(serviceNow(), now_);
  EXPECT_EQ(userName(), "demo");
  EXPECT_EQ(quoteServerHost(), "127.0.0.1");
  // Moves the synchronising thread into the fixture's `startup_`, so it is still held when the
  // dialog goes out of scope.
  startup_ = dialog.takeThread();

  const IniFile saved = runIni();
  // Neither the name nor the password appears as a plain `=demo` value. The check below reads them
  // back only through the key file.
  EXPECT_EQ(saved.text().find("=demo"), std::string::npos) << saved.text();  // nothing in the clear
  const SavedCredentials credentials = loadCredentials(saved, box());
  EXPECT_EQ(credentials.userName, "demo");
  EXPECT_EQ(credentials.password, "demo");
  EXPECT_EQ(saved.value("Global", "SavePassWd", ""), "true");
  EXPECT_EQ(saved.value("LiveServer", "default", ""), "Ostrel行情服务器,127.0.0.1");
}

TEST_F(LoginDialogTest, BrowsingOfflineEndsTheWindowWithoutALogin) {
  LoginDialog dialog(services());
  ASSERT_EQ(dialog.offlineButton()->text(), QString::fromUtf8("脱机浏览"));
  dialog.show();
  QTest::mouseClick(dialog.offlineButton(), Qt::LeftButton);
  // Offline browsing accepts the dialog without contacting the service, so the session globals
  // keep the values SetUp cleared.
  EXPECT_TRUE(dialog.offlineRequested());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.synchronising());
  EXPECT_EQ(userName(), "");
  EXPECT_EQ(serviceNow(), 0);
}

TEST_F(LoginDialogTest, FailedLoginsTellWhyAndEnableTheButtonsAgain) {
  LoginDialog dialog(services());
  dialog.show();
  const struct {
    const char *user, *password, *told;
  } cases[] = {
      {"", "demo", "用户名或密码不能为空"},
      {"demo", "", "用户名或密码不能为空"},
      {"demo", "wrong", "用户名或密码错误"},
      {"nobody", "demo", "用户名或密码错误"},
  };
  for (const auto& c : cases) {
    told_.clear();
    dialog.userEdit()->setText(QString::fromUtf8(c.user));
    dialog.passwordEdit()->setText(QString::fromUtf8(c.password));
    dialog.loginButton()->click();
    // Empty fields are refused with the first message. A wrong password and an unknown user both
    // get the second. After every failure all three buttons are usable again.
    EXPECT_EQ(told_, QStringList(QString::fromUtf8(c.told))) << c.user << "/" << c.password;
    for (QPushButton* b : {dialog.loginButton(), dialog.quitButton(), dialog.networkButton()}) {
      EXPECT_TRUE(b->isEnabled());
    }
  }
  // None of the failures start synchronisation or set the service time.
  EXPECT_FALSE(dialog.synchronising());
  EXPECT_EQ(serviceNow(), 0);

  web_.reset();  // no service at all: three tries, then the built-in text
  told_.clear();
  dialog.userEdit()->setText("demo");
  dialog.passwordEdit()->setText("demo");
  dialog.loginButton()->click();
  EXPECT_EQ(told_, QStringList(QString::fromUtf8("登陆失败，请重新登录")));
}

// A program that cannot replace itself (its own path unknown here) goes on with the
// running version instead of leaving the user at a window that can only be closed.
TEST_F(LoginDialogTest, ANewerVersionThatCannotBeFetchedHereLetsTheLoginGoOn) {
  // The service reports a newer version than the running one but registers no release, so nothing
  // can be downloaded.
  startWeb(20990101);
  LoginDialog dialog(services());
  // The box is cleared before the login, so only the name should be stored.
  dialog.savePasswordCheck()->setChecked(false);
  dialog.userEdit()->setText("demo");
  dialog.passwordEdit()->setText("demo");
  dialog.loginButton()->click();
  QApplication::processEvents();
  EXPECT_TRUE(dialog.newVersion());
  // The login carries on and synchronises even though a newer version was reported, and no notice
  // is shown.
  EXPECT_TRUE(dialog.synchronising());
  EXPECT_TRUE(told_.isEmpty());
  EXPECT_EQ(serviceNow(), now_);
  // The box was cleared: the name is kept, the password is not.
  const IniFile saved = runIni();
  EXPECT_EQ(loadCredentials(saved, box()).userName, "demo");
  // The fallback `"x"` separates an empty stored password from a missing key. An empty result
  // means the key was written empty.
  EXPECT_EQ(saved.value("UserInfo", "PassWd", "x"), "");
  EXPECT_EQ(saved.value("Global", "SavePassWd", ""), "false");
}

TEST_F(LoginDialogTest, ANewerVersionIsFetchedOnlyWhereTheProgramMayReplaceItself) {
  startWeb(20990101);
  const auto client = root_ / "ostrel";
  { std::ofstream(client) << "old client"; }
  struct Case {
    bool packaged;
    const char* told;
  };
  // Read once before the loop, because the failure message quotes the web base.
  const std::string webBase = services().webBase;
  const Case cases[] = {
      // A packaged copy names the version and leaves the update to the package manager.
      {true, "发现新版本 20990101，请通过系统的软件包管理器更新本软件。"},
      // A service that offers no release: the failure message with its reason, nothing
      // beside the program, and the running version goes on.
      {false, nullptr},
  };
  for (const Case& c : cases) {
    told_.clear();
    LoginServices s = services();
    s.packagedInstall = c.packaged;
    s.executablePath = client.string();
    s.programDirectory = root_.string() + "/";
    LoginDialog dialog(s);
    dialog.userEdit()->setText("demo");
    dialog.passwordEdit()->setText("demo");
    dialog.loginButton()->click();
    QApplication::processEvents();
    // The second case expects the download failure text built around the web base; the first case
    // uses its own text.
    const std::string expected = c.told ? c.told
                                        : "新版本下载失败，请访问 " + webBase +
                                              " 手动下载新版本!\n无法下载新版本或其签名。将继续使用当前版本。";
    EXPECT_EQ(told_, QStringList(QString::fromStdString(expected)));
    EXPECT_TRUE(dialog.synchronising());
    // Neither case leaves a downloaded program or its signature next to the client.
    EXPECT_FALSE(std::filesystem::exists(client.string() + ".new"));
    EXPECT_FALSE(std::filesystem::exists(client.string() + ".new.sig"));
  }
}

// While the new version downloads the step label reads "下载进度:%d" with the bar's value,
// and keeps the last one under the texts that follow.
TEST_F(LoginDialogTest, TheUpdateDownloadShowsItsProgressInTheStepLabel) {
  const auto program = root_ / "program";
  std::filesystem::create_directories(program);
  const auto client = program / "ostrel";
  { std::ofstream(client) << "old client"; }
  // Builds a release the program will accept. The public key is written as hex into update.pub
  // beside the program, and a 20000-byte file is signed for version 20990101. The web side then
  // offers that file.
  const ReleaseKeyPair keys = *generateReleaseKeyPair();
  { std::ofstream(program / "update.pub") << toHex(keys.publicKey) << "\n"; }
  const auto release = root_ / "release" / "ostrel";
  std::filesystem::create_directories(release.parent_path());
  { std::ofstream(release) << std::string(20000, 'x'); }
  std::string error;
  ASSERT_TRUE(signReleaseFile(release.string(), 20990101, keys.secretKey, &error)) << error;
  auto offered = loadUpdateRelease(release.string(), 20990101, &error);
  ASSERT_TRUE(offered) << error;
  startWeb(20990101, offered);

  LoginServices s = services();
  s.executablePath = client.string();
  s.programDirectory = program.string() + "/";
  LoginDialog dialog(s);
  dialog.userEdit()->setText("demo");
  dialog.passwordEdit()->setText("demo");
  dialog.loginButton()->click();
  QApplication::processEvents();
  // A verified download ends with the restart notice and leaves the new program at `<client>.new`.
  EXPECT_EQ(told_, QStringList(QString::fromUtf8("新版本下载完成，软件需要重新启动!")));
  EXPECT_TRUE(std::filesystem::exists(client.string() + ".new"));
  EXPECT_GT(dialog.progress(), 0);
  // The step label still shows the download's last progress value after the texts that follow it.
  EXPECT_EQ(dialog.shortText(), QString::fromUtf8("下载进度:%1").arg(dialog.progress()));
}

TEST_F(LoginDialogTest, HyperlinksOpenTheServicePagesAndCancelSavesTheBox) {
  LoginDialog dialog(services());
  // Each link label holds rich text. The first `href` value is what the label would pass on a
  // click.
  const QRegularExpression href("href=\"([^\"]+)\"");
  for (QLabel* link : {dialog.signUpLink(), dialog.recoverLink(), dialog.chatLink()}) {
    // Emitting the signal directly runs the dialog's link handler without a mouse click. `openUrl`
    // records the URL instead of opening it.
    emit link->linkActivated(href.match(link->text()).captured(1));
  }
  const QString base = QString::fromStdString(services().webBase);
  EXPECT_EQ(opened_, QStringList({base + "user/index.php", base + "user/userlogin.php", "https://chat.example/"}));

  dialog.savePasswordCheck()->setChecked(false);
  dialog.show();
  // Esc rejects the dialog. Even so, the cleared box is written to run.ini as `SavePassWd=false`.
  QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(runIni().value("Global", "SavePassWd", ""), "false");
}

TEST(ProxyDialogTest, EnablingFollowsTheAccessChoiceAndSocks4GreysTheCredentials) {
  ensureTestApp();
  // One row per `(access, kind)` pair, with the expected check states of the buttons and which
  // fields are enabled. Access 3 with kind 1 checks SOCKS4, and kind 3 checks HTTP.
  const struct {
    int access, kind;
    bool named, socks4, http, fields, credentials;
  } cases[] = {
      {1, 2, false, false, false, false, false},  // no proxy
      {0, 2, false, false, false, false, false},  // the system's settings
      {7, 0, false, false, true, false, false},   // unknown access: the system's; kind 0 shows HTTP
      {3, 1, true, true, false, true, false},
      {3, 2, true, false, false, true, true},
      {3, 3, true, false, true, true, true},
  };
  for (const auto& c : cases) {
    ProxySettings settings;
    settings.accessType = c.access;
    settings.proxyType = c.kind;
    ProxyDialog dialog(settings);
    const std::string label = std::to_string(c.access) + "/" + std::to_string(c.kind);
    EXPECT_EQ(dialog.namedProxyButton()->isChecked(), c.named) << label;
    // The no-proxy button is checked for access 1 and only for access 1. An unknown access such as
    // 7 falls back like access 0.
    EXPECT_EQ(dialog.noProxyButton()->isChecked(), c.access == 1) << label;
    EXPECT_EQ(dialog.socks4Button()->isChecked(), c.socks4) << label;
    EXPECT_EQ(dialog.httpButton()->isChecked(), c.http) << label;
    EXPECT_EQ(dialog.addressEdit()->isEnabled(), c.fields) << label;
    EXPECT_EQ(dialog.portEdit()->isEnabled(), c.fields) << label;
    EXPECT_EQ(dialog.socks5Button()->isEnabled(), c.fields) << label;
    EXPECT_EQ(dialog.userEdit()->isEnabled(), c.credentials) << label;
    EXPECT_EQ(dialog.passwordEdit()->isEnabled(), c.credentials) << label;
  }

  ProxySettings http;
  http.accessType = 3;
  http.proxyType = 3;
  ProxyDialog dialog(http);
  // Switching kinds while the dialog is open updates both the enabling and `settings()`. SOCKS4
  // greys the credentials and sets kind 1, and SOCKS5 enables them again.
  dialog.socks4Button()->click();
  EXPECT_FALSE(dialog.userEdit()->isEnabled());
  EXPECT_FALSE(dialog.passwordEdit()->isEnabled());
  EXPECT_EQ(dialog.settings().proxyType, 1);
  dialog.socks5Button()->click();
  EXPECT_TRUE(dialog.userEdit()->isEnabled());
  // Choosing no proxy disables the address and the credentials and sets access 1.
  dialog.noProxyButton()->click();
  EXPECT_FALSE(dialog.userEdit()->isEnabled());
  EXPECT_FALSE(dialog.addressEdit()->isEnabled());
  EXPECT_EQ(dialog.settings().accessType, 1);
}

TEST(ProxyDialogTest, AnEntryOverItsLimitKeepsTheDialogOpen) {
  ensureTestApp();
  const struct {
    QString address, port;
  } cases[] = {{QString(257, 'a'), "8080"}, {"proxy", "70000"}, {"proxy", ""}};
  for (const auto& c : cases) {
    ProxySettings settings;
    settings.accessType = 3;
    ProxyDialog dialog(settings);
    dialog.show();
    dialog.addressEdit()->setText(c.address);
    dialog.portEdit()->setText(c.port);
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible()) << c.port.toStdString();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
  }
}

TEST_F(LoginDialogTest, NetworkSettingsSaveTheProxyToRunIni) {
  LoginDialog dialog(services());
  QTimer::singleShot(0, &dialog, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* proxy = dynamic_cast<ProxyDialog*>(widget);
      if (!proxy || !proxy->isVisible()) continue;
      proxy->namedProxyButton()->click();
      proxy->socks4Button()->click();
      proxy->addressEdit()->setText("10.0.0.8");
      proxy->portEdit()->setText("1080");
      proxy->okButton()->click();
    }
  });
  dialog.networkButton()->click();
  const IniFile saved = runIni();
  // The proxy is stored under ProxyInfo as access 3 and type 1, with the address and port as
  // typed.
  EXPECT_EQ(saved.value("ProxyInfo", "AccessType", ""), "3");
  EXPECT_EQ(saved.value("ProxyInfo", "ProxyType", ""), "1");
  EXPECT_EQ(saved.value("ProxyInfo", "ProxyAddress", ""), "10.0.0.8");
  EXPECT_EQ(saved.value("ProxyInfo", "ProxyPort", ""), "1080");
}

TEST_F(LoginDialogTest, ServiceSettingsPointTheWindowAtAnotherServiceAndItLogsIn) {
  // A window started for a service that is not there, with the server list of an earlier one.
  IniFile ini;
  ini.setValue("LiveServer", "0", "旧服务器,10.0.0.1");
  ini.setValue("LiveServer", "default", "旧服务器,10.0.0.1");
  writeRunIni(ini);
  LoginServices s = services();
  // Port 1 has no web side, and no quote ports are given, so the window starts with only run.ini's
  // list: key 0 and the default, both named 旧服务器.
  s.webBase = "http://127.0.0.1:1/";
  s.ports = {};
  LoginDialog dialog(s);
  ASSERT_EQ(comboItems(dialog), QStringList({QString::fromUtf8("旧服务器"), QString::fromUtf8("旧服务器")}));

  const std::string web = "127.0.0.1:" + std::to_string(web_->port());
  editService(dialog, [&](ServiceDialog& service) {
    service.webEdit()->setText(QString::fromStdString(web));
    service.quoteServerEdit()->setText("127.0.0.1");
    service.quotePortEdit()->setText(QString::number(server_->port()));
    service.okButton()->click();
  });
  const std::string base = "http://" + web + "/";
  const IniFile saved = runIni();
  EXPECT_EQ(saved.value("Service", "WebAddress", ""), base);
  EXPECT_EQ(saved.value("Service", "QuoteServer", ""), "127.0.0.1");
  EXPECT_EQ(saved.value("Service", "QuotePort", ""), std::to_string(server_->port()));
  EXPECT_EQ(loadServiceSettings(saved), (ServiceSettings{base, "127.0.0.1", server_->port(), ""}));
  EXPECT_EQ(webBaseUrl(), base);
  // The new service's list replaces the old one's, default included.
  EXPECT_EQ(comboItems(dialog), QStringList({QString::fromUtf8("Ostrel行情服务器")}));
  // The old default is removed along with the old list. Otherwise the stale server would lead the
  // combo again at the next start.
  EXPECT_FALSE(saved.value("LiveServer", "default"));
  // The links are rebuilt for the new base, so sign-up points at the new service.
  EXPECT_NE(dialog.signUpLink()->text().indexOf(QString::fromStdString(base + "user/index.php")), -1)
      << dialog.signUpLink()->text().toStdString();

  // A login after the switch reaches the new web side and takes the quote server host and port
  // from the service settings.
  EXPECT_EQ(loginAndRun(dialog, "demo", "demo"), QDialog::Accepted) << told_.join("|").toStdString();
  EXPECT_TRUE(dialog.succeeded());
  EXPECT_EQ(quoteServerHost(), "127.0.0.1");
  EXPECT_EQ(quoteServerPort(), server_->port());
  startup_ = dialog.takeThread();
}

TEST_F(LoginDialogTest, TheSessionsAddressesComeFromRunIniUnderTheCommandLine) {
  IniFile ini;
  // run.ini holds a web address, a quote host and a port. Each case gives some of these on the
  // command line instead.
  saveServiceSettings(ini, {"http://10.0.0.8:8080/", "10.0.0.9", 50002, ""});
  const struct {
    ServiceSettings commandLine;
    const char *web, *host;
    std::vector<std::uint16_t> ports;
  } cases[] = {
      {{}, "http://10.0.0.8:8080/", "10.0.0.9", {50002}},
      {{"http://127.0.0.1:9/", "", 0, ""}, "http://127.0.0.1:9/", "10.0.0.9", {50002}},
      {{"", "127.0.0.1", 7, ""}, "http://10.0.0.8:8080/", "127.0.0.1", {7}},
  };
  for (const auto& c : cases) {
    LoginServices s;
    s.commandLine = c.commandLine;
    applyServiceSettings(s, ini);
    EXPECT_EQ(s.webBase, c.web);
    EXPECT_EQ(webBaseUrl(), c.web);
    EXPECT_EQ(s.quoteHost, c.host);
    EXPECT_EQ(s.ports, c.ports);
  }
  // With neither source, the built-in web address is used, the host stays empty and the standard
  // port list `kQuotePorts` applies.
  LoginServices none;
  applyServiceSettings(none, IniFile());
  EXPECT_EQ(none.webBase, "http://127.0.0.1:8080/");
  EXPECT_EQ(none.quoteHost, "");
  EXPECT_EQ(none.ports, kQuotePorts);
}

TEST(ServiceDialogTest, CommandLineFieldsAreFixedAndKeepTheirSavedValues) {
  ensureTestApp();
  const ServiceSettings saved{"http://10.0.0.8:8080/", "", 0, ""};
  // The command line sets the web address and the port. Those two fields show the command-line
  // values and are disabled, while the quote server field stays editable.
  ServiceDialog dialog(saved, {"http://127.0.0.1:9/", "", 7, ""});
  EXPECT_FALSE(dialog.webEdit()->isEnabled());
  EXPECT_EQ(dialog.webEdit()->text(), "http://127.0.0.1:9/");
  EXPECT_TRUE(dialog.quoteServerEdit()->isEnabled());
  EXPECT_FALSE(dialog.quotePortEdit()->isEnabled());
  EXPECT_EQ(dialog.quotePortEdit()->text(), "7");
  dialog.quoteServerEdit()->setText(" 10.0.0.9 ");
  // `settings()` keeps run.ini's own web address and port for the fixed fields instead of the
  // command-line values, and trims spaces from the typed host.
  EXPECT_EQ(dialog.settings(), (ServiceSettings{"http://10.0.0.8:8080/", "10.0.0.9", 0, ""}));
}

TEST(ServiceDialogTest, AnAddressThatCannotBeUsedKeepsTheDialogOpenAndSaysWhy) {
  ensureTestApp();
  const std::string notACertificate =
      (std::filesystem::temp_directory_path() / ("ostrel-not-a-cert-" + std::to_string(::getpid()))).string();
  std::ofstream(notACertificate) << "plain text\n";
  const struct {
    const char *web, *host, *port;
    std::string certificate;
  } cases[] = {
      {"ftp://quotes.example/", "", "", ""},
      {"http://quotes.example/", "quotes.example", "", ""},
      {"http://quotes.example/", "10.0.0.9", "70000", ""},
      {"https://quotes.example/", "", "", notACertificate},
      {"https://quotes.example/", "", "", "/nonexistent/web.crt"},
  };
  for (const auto& c : cases) {
    ServiceDialog dialog({}, {});
    dialog.show();
    dialog.webEdit()->setText(c.web);
    dialog.quoteServerEdit()->setText(c.host);
    dialog.quotePortEdit()->setText(c.port);
    dialog.certificateEdit()->setText(QString::fromStdString(c.certificate));
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible()) << c.web << " " << c.host << " " << c.port << " " << c.certificate;
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Each refusal keeps the dialog open, leaves it not accepted, and shows the problem label.
    EXPECT_FALSE(dialog.problemLabel()->isHidden());
  }
  std::filesystem::remove(notACertificate);
  // Empty fields are the defaults: the built-in web address, the list, the usual ports.
  ServiceDialog empty({"http://10.0.0.8:8080/", "10.0.0.9", 50002, ""}, {});
  empty.show();
  // Clearing every field of a filled dialog and pressing OK accepts it with default-constructed
  // settings, so empty means use the defaults.
  for (QLineEdit* field : {empty.webEdit(), empty.quoteServerEdit(), empty.quotePortEdit()}) field->clear();
  empty.okButton()->click();
  EXPECT_EQ(empty.result(), QDialog::Accepted);
  EXPECT_EQ(empty.settings(), ServiceSettings{});
}

}  // namespace
}  // namespace ostrel
