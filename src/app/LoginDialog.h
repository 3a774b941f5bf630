#pragma once
// The login window, the first window of every session: the user picks a quote server,
// enters name and password, may save them and may edit the proxy and the service's
// addresses. A good login sets the
// session values (serviceNow, the user name, the quote-server host) and then runs the
// start-up synchronisation below the login controls; the window ends accepted once the
// local database is usable.
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/StartupDialog.h"
#include "net/HttpClient.h"
#include "net/ServerList.h"
#include "net/ServiceSettings.h"
#include "platform/IniFile.h"
#include "platform/SecretBox.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ostrel {

struct LoginServices {
  std::string runIniPath;  // the run.ini the dialog reads and writes
  // The addresses the command line sets (--web, --host, --port): they win over run.ini's.
  ServiceSettings commandLine;
  std::string webBase;     // base address of the web service, ending with "/"
  std::string chatUrl;     // "在线咨询"; empty: the service's chat page below webBase
  std::string keyFilePath = SecretBox::defaultKeyPath();  // protects the saved secrets
  HttpClient* http = nullptr;  // the process-wide client the login and its proxy use
  ServerProbe probe = quoteServerProbe();  // latency of a quote server, -1 unreachable
  std::vector<std::uint16_t> ports;  // quote-server ports the synchronisation tries
  // Set (QuoteServer of run.ini, or --host): the session uses this quote server whichever
  // entry is chosen.
  std::string quoteHost;
  // A message box titled "提示" (tests record the text instead).
  std::function<void(const QString& text)> notify;
  // Opens a page in the system browser.
  std::function<void(const QUrl& url)> openUrl;
  // A newer version: with an executable path the login downloads the signed release,
  // writes it beside this program and hands over to ostrel-update; a packaged copy only
  // tells the user to update through the package manager; neither: the news alone.
  std::string executablePath;
  std::string programDirectory;  // ostrel-update and update.pub, with its trailing "/"
  bool packagedInstall = false;
};

class LoginDialog : public StartupDialog {
 public:
  // Runs the dialog start: saved credentials, the first-run notice, the server-list
  // refresh, the server list and its preselected entry.
  explicit LoginDialog(LoginServices services, QWidget* parent = nullptr);

  // Set by a good login whose reply offers a version newer than this program.
  bool newVersion() const { return newVersion_; }
  // True once a good login has started the synchronisation.
  bool synchronising() const { return synchronising_; }
  // True while the login request runs (off the UI thread; the buttons are disabled).
  bool loggingIn() const { return loggingIn_; }
  // True when the window ended through "脱机浏览": the session runs on the local files.
  bool offlineRequested() const { return offlineRequested_; }
  const std::vector<LiveServer>& servers() const { return servers_; }

  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QComboBox* serverCombo() const { return serverCombo_; }
  QCheckBox* savePasswordCheck() const { return savePassword_; }
  QPushButton* loginButton() const { return login_; }
  QPushButton* quitButton() const { return quit_; }
  QPushButton* networkButton() const { return network_; }
  QPushButton* offlineButton() const { return offline_; }
  QPushButton* serviceButton() const { return service_; }
  QLabel* signUpLink() const { return signUp_; }
  QLabel* recoverLink() const { return recover_; }
  QLabel* chatLink() const { return chat_; }

  // "登录": the login request, then the synchronisation or the failure message.
  void login();
  // "网络设置": the proxy dialog, saved to run.ini when confirmed.
  void editProxy();
  // "脱机浏览": ends the window without a login, for a session on the local files.
  void browseOffline();
  // "服务设置": the service dialog, saved to run.ini when confirmed and used at once: the
  // links, the server list (a new web address forgets the old service's list), the quote
  // server and ports of the synchronisation.
  void editService();

 protected:
  // Cancel, Esc and the close box save the state of "保存用户名和密码" first.
  void reject() override;

 private:
  IniFile loadRunIni() const;
  void saveRunIni(const IniFile& runIni) const;
  void setButtonsEnabled(bool enabled);
  void showLinks();
  // The service's server list into run.ini and the combo box, the preselected one first.
  void loadServerList(IniFile& runIni);
  void tell(const QString& text) const;
  // The update step after a login that offers latestVersion. True when ostrel-update took
  // over and this client ends; false when the login goes on with the running version (a
  // packaged copy, a program that cannot replace itself, or an update that failed).
  bool offerUpdate(std::int64_t latestVersion);

  LoginServices services_;
  SecretBox box_;
  std::vector<LiveServer> servers_;
  bool newVersion_ = false;
  bool synchronising_ = false;
  bool loggingIn_ = false;  // the login request runs
  bool abandoned_ = false;  // closed while it ran
  bool offlineRequested_ = false;
  QLineEdit *user_, *password_;
  QComboBox* serverCombo_;
  QCheckBox* savePassword_;
  QPushButton *login_, *quit_, *network_, *service_, *offline_;
  QLabel *signUp_, *recover_, *chat_;
};

// Sets the service addresses of services (web base, quote server, ports) from the Service
// section of runIni under the command line's, and makes the web base the session's.
// Unusable values of run.ini are named on stderr and left out.
void applyServiceSettings(LoginServices& services, const IniFile& runIni);

// The login window until the database is usable or the user gives up. A start-up that
// fails asks "下载或加载数据失败，是否退出程序": Yes quits, No shows the login window again
// with a fresh store and quote service. On Ready, thread holds the thread that goes on
// with the background downloads; Offline when the user chose "脱机浏览".
StartupOutcome runLogin(const LoginServices& services, std::unique_ptr<StartupThread>& thread);

}  // namespace ostrel
