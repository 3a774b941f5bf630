/*
 * Runs the login step of startup in a dialog built on StartupDialog. The user enters a name, a
 * password and a quote server; the dialog sends the login request, may offer an update, and then
 * starts the synchronisation through begin. Network work runs off the UI thread while the dialog
 * keeps handling events. The flags loggingIn_, abandoned_ and synchronising_ block a second
 * request or an offline switch and make a late answer change nothing. Settings are reread from the
 * run ini and written back around each action, not held between actions. runLogin keeps opening
 * dialogs until the user goes offline, a startup thread is ready, or the program must quit.
 */
#include "app/LoginDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <thread>

#include "app/ProxyDialog.h"
#include "app/ServiceDialog.h"
#include "market/MarketDataStore.h"
#include "net/AutoUpdate.h"
#include "net/FirstRunNotice.h"
#include "net/Login.h"
#include "net/LoginSettings.h"
#include "net/ProxySettings.h"
#include "net/QuoteService.h"
#include "net/WebPaths.h"
#include "platform/SessionValues.h"
#include "qt/OffUiThread.h"

namespace ostrel {
namespace {

constexpr const char* kTitle = "提示";
constexpr const char* kNewVersionText = "发现新版本....";
constexpr const char* kPackagedUpdateText = "发现新版本 %1，请通过系统的软件包管理器更新本软件。";
constexpr const char* kStartupFailureText = "下载或加载数据失败，是否退出程序";
constexpr const char* kLoggingInText = "正在登录，请稍候......";
constexpr const char* kDownloadStepText = "下载进度:%1";
constexpr const char* kLiveServerSection = "LiveServer";
constexpr const char* kDefaultServerKey = "default";

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// External links are off, so a click reaches linkActivated, which routes the URL through
// services_.openUrl.
QLabel* hyperlink(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setOpenExternalLinks(false);
  return label;
}

QString linkText(const char* caption, const std::string& url) {
  // The URL is HTML-escaped so that a quote or an ampersand in it cannot break the href attribute.
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromStdString(url).toHtmlEscaped(), text(caption));
}

}  // namespace

LoginDialog::LoginDialog(LoginServices services, QWidget* parent)
    : StartupDialog(services.ports, parent), services_(std::move(services)), box_(services_.keyFilePath) {
  // Missing notify and openUrl callbacks fall back to a message box and the desktop URL handler,
  // so the rest of the dialog calls them without checking.
  if (!services_.notify) {
    services_.notify = [this](const QString& message) { QMessageBox::information(this, text(kTitle), message); };
  }
  if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  // The controls of the login above the progress of the synchronisation.
  auto* panel = new QWidget(this);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  user_ = new QLineEdit(panel);
  password_ = new QLineEdit(panel);
  password_->setEchoMode(QLineEdit::Password);
  serverCombo_ = new QComboBox(panel);
  savePassword_ = new QCheckBox(text("保存用户名和密码"), panel);
  grid->addWidget(new QLabel(text("用户名:"), panel), 0, 0);
  grid->addWidget(user_, 0, 1);
  grid->addWidget(new QLabel(text("密  码:"), panel), 1, 0);
  grid->addWidget(password_, 1, 1);
  grid->addWidget(new QLabel(text("服务器:"), panel), 2, 0);
  grid->addWidget(serverCombo_, 2, 1);
  grid->addWidget(savePassword_, 3, 1);

  signUp_ = hyperlink(panel);
  recover_ = hyperlink(panel);
  chat_ = hyperlink(panel);
  showLinks();
  auto* links = new QHBoxLayout;
  for (QLabel* link : {signUp_, recover_, chat_}) {
    links->addWidget(link);
    connect(link, &QLabel::linkActivated, this, [this](const QString& url) { services_.openUrl(QUrl(url)); });
  }
  links->addStretch();
  grid->addLayout(links, 4, 0, 1, 2);

  login_ = new QPushButton(text("登录"), panel);
  quit_ = new QPushButton(text("取消"), panel);
  network_ = new QPushButton(text("网络设置"), panel);
  service_ = new QPushButton(text("服务设置"), panel);
  offline_ = new QPushButton(text("脱机浏览"), panel);
  login_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(network_);
  buttons->addWidget(service_);
  buttons->addWidget(offline_);
  buttons->addStretch();
  buttons->addWidget(login_);
  buttons->addWidget(quit_);
  grid->addLayout(buttons, 5, 0, 1, 2);
  // The panel goes above what StartupDialog already placed in its vertical layout. The base
  // class's cancel button is hidden because quit_ takes its role through reject.
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, panel);
  cancelButton()->hide();

  connect(login_, &QPushButton::clicked, this, &LoginDialog::login);
  connect(quit_, &QPushButton::clicked, this, &LoginDialog::reject);
  connect(network_, &QPushButton::clicked, this, &LoginDialog::editProxy);
  connect(service_, &QPushButton::clicked, this, &LoginDialog::editService);
  connect(offline_, &QPushButton::clicked, this, &LoginDialog::browseOffline);

  // The dialog start. The web requests and the server probes run beside the UI thread,
  // which keeps serving its events (a slow service must not freeze the program).
  IniFile runIni = loadRunIni();
  const SavedCredentials saved = loadCredentials(runIni, box_);
  // Empty saved values leave the fields as they were built.
  if (!saved.userName.empty()) user_->setText(QString::fromStdString(saved.userName));
  if (!saved.password.empty()) password_->setText(QString::fromStdString(saved.password));
  savePassword_->setChecked(saved.savePassword);
  if (services_.http) {
    // Without an HTTP client no notice is sent.
    runOffUiThread([this, &runIni] { sendFirstRunNotice(*services_.http, services_.webBase, runIni); });
  }
  loadServerList(runIni);
  // One save after both network steps keeps whatever they wrote to the ini.
  saveRunIni(runIni);
  (user_->text().isEmpty() ? user_ : password_)->setFocus();
}

void LoginDialog::showLinks() {
  const std::string& base = services_.webBase;
  signUp_->setText(linkText("免费注册", webAddress(base, WebPage::SignUp)));
  recover_->setText(linkText("取回密码", webAddress(base, WebPage::RecoverPassword)));
  // A configured chat URL overrides the page derived from the web base.
  const std::string chat = services_.chatUrl.empty() ? webAddress(base, WebPage::LoginChat) : services_.chatUrl;
  chat_->setText(linkText("在线咨询", chat));
}

void LoginDialog::loadServerList(IniFile& runIni) {
  // The refresh, the read and the preselection run together off the UI thread, in that order, so
  // the preselection works on the refreshed list. Without an HTTP client, the list comes from the
  // ini alone.
  runOffUiThread([this, &runIni] {
    if (services_.http) refreshServerList(*services_.http, services_.webBase, runIni);
    servers_ = readServerList(runIni);
    choosePreselectedServer(servers_, runIni, services_.probe);
  });
  serverCombo_->clear();
  for (const LiveServer& server : servers_) serverCombo_->addItem(QString::fromStdString(server.name));
  // On an empty list the combo's index stays -1, which login checks before using it.
  serverCombo_->setCurrentIndex(0);
}

IniFile LoginDialog::loadRunIni() const {
  auto runIni = IniFile::load(services_.runIniPath);
  if (!runIni) std::fprintf(stderr, "ostrel: cannot read %s\n", services_.runIniPath.c_str());
  // A missing or unreadable file is reported and replaced by an empty ini, so callers always get
  // an ini they can write back.
  return runIni.value_or(IniFile());
}

void LoginDialog::saveRunIni(const IniFile& runIni) const {
  if (!runIni.save(services_.runIniPath)) std::fprintf(stderr, "ostrel: cannot write %s\n", services_.runIniPath.c_str());
}

void LoginDialog::setButtonsEnabled(bool enabled) {
  for (QPushButton* b : {login_, quit_, network_, service_, offline_}) b->setEnabled(enabled);
}

void LoginDialog::tell(const QString& message) const { services_.notify(message); }

void LoginDialog::login() {
  const std::string user = user_->text().toStdString();
  const std::string password = password_->text().toStdString();
  // Empty fields stop the login with a message. Nothing is sent, and the buttons stay enabled.
  if (user.empty() || password.empty()) {
    tell(text(kEmptyCredentialsText));
    return;
  }
  if (loggingIn_) return;  // one request at a time: Enter while it runs sends no second
  setButtonsEnabled(false);
  const bool savePassword = savePassword_->isChecked();

  IniFile runIni = loadRunIni();
  LoginResult result;
  if (services_.http) {
    // The request, up to three tries, runs beside the UI thread: the window keeps
    // painting and shows that it works; closing it meanwhile discards the answer.
    loggingIn_ = true;
    // The shown progress text is saved and restored after the request; the logging-in text is
    // shown while it runs.
    const std::string shownText = longText().toStdString();
    postStep(progress(), kLoggingInText, shortText().toStdString());
    setCursor(Qt::BusyCursor);
    const ProxySettings proxy = loadProxySettings(runIni, box_);
    HttpClient& http = *services_.http;
    const std::string webBase = services_.webBase;
    // The proxy is applied in the same job, just before the request.
    runOffUiThread([&] {
      applyProxySettings(proxy, http);
      result = requestLogin(http, webBase, user, password);
    });
    unsetCursor();
    postStep(progress(), shownText, shortText().toStdString());
    loggingIn_ = false;
    // A dialog rejected during the request returns here without touching the settings or the
    // reply.
    if (abandoned_) return;
  } else {
    // Without an HTTP client the login fails with the standard failure text, and no request is
    // sent.
    result.reply.failureText = kLoginFailedText;
  }
  const LoginReply& reply = result.reply;
  if (reply.succeeded) {
    applyLoginSession(reply, user);
    // An update installed earlier may have made this program newer than it was built as.
    newVersion_ = reply.newVersion &&
                  reply.latestVersion > runningReleaseVersion(services_.executablePath,
                                                              releasePublicKeyFor(services_.programDirectory),
                                                              kProgramVersion);
    // Failing to protect the credentials is only reported; the login goes on.
    if (!saveCredentials(runIni, box_, user, password, savePassword)) {
      std::fprintf(stderr, "ostrel: cannot protect the saved credentials with %s\n", box_.keyFilePath().c_str());
    }
  }
  // The chosen server is applied and stored as the default even when the login failed.
  const int chosen = serverCombo_->currentIndex();
  if (chosen >= 0 && static_cast<std::size_t>(chosen) < servers_.size()) {
    setQuoteServerHost(servers_[chosen].address);
    runIni.setValue(kLiveServerSection, kDefaultServerKey, formatServerEntry(servers_[chosen]));
  }
  // A configured quote host overrides the combo's choice.
  if (!services_.quoteHost.empty()) setQuoteServerHost(services_.quoteHost);
  saveRunIni(runIni);

  if (!reply.succeeded) {
    tell(QString::fromStdString(reply.failureText));
    // After a failure the buttons come back, so the user can try again.
    setButtonsEnabled(true);
    return;
  }
  // If the updater takes over, the dialog has already been rejected and no synchronisation starts.
  // Otherwise the login goes on as if there were no update.
  if (newVersion_ && offerUpdate(reply.latestVersion)) return;
  // Marks the dialog as past the login: browseOffline then refuses, and runLogin offers a retry if
  // the dialog ends without success.
  synchronising_ = true;
  begin();
}

// Returns true only when the updater took over. A packaged install is only told the version
// number, and without an executable path or an HTTP client nothing is downloaded.
bool LoginDialog::offerUpdate(std::int64_t latestVersion) {
  postStep(progress(), kNewVersionText, shortText().toStdString());
  if (services_.packagedInstall) {
    tell(text(kPackagedUpdateText).arg(latestVersion));
    return false;
  }
  if (services_.executablePath.empty() || !services_.http) return false;

  AutoUpdateSettings settings{services_.webBase, services_.webBase, services_.executablePath,
                              services_.programDirectory};
  // The download runs off the UI thread, so the window keeps painting its progress; the
  // texts and the bar arrive queued, a message waits until its box is closed. The step
  // label shows the download's progress and keeps it under the later status texts.
  struct Shown {
    int percent;
    std::string status;
    std::string step;
  } shown{progress(), kNewVersionText, ""};  // touched by the worker only while it runs
  AutoUpdateView view;
  // The status and progress callbacks each resend the other's last value, so every postStep
  // redraws all three parts.
  view.status = [this, &shown](const std::string& status) {
    shown.status = status;
    postStep(shown.percent, shown.status, shown.step);
  };
  view.progress = [this, &shown](int value) {
    shown.percent = value;
    // For example, value 40 sets the bar to 40 and fills the step label with 40.
    shown.step = text(kDownloadStepText).arg(value).toStdString();
    postStep(shown.percent, shown.status, shown.step);
  };
  // Runs on the worker. The blocking queued call would deadlock if it were made from the UI thread
  // itself.
  view.message = [this](const std::string& message) {
    QMetaObject::invokeMethod(this, [this, message] { tell(QString::fromStdString(message)); },
                              Qt::BlockingQueuedConnection);
  };
  // The local loop keeps the UI serving the queued steps and messages while the worker runs. The
  // worker's quit is queued, so it is handled only after exec has started.
  QEventLoop loop;
  bool handedOver = false;
  std::thread worker([&] {
    handedOver = runAutoUpdate(*services_.http, settings, view);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  // Joined after the loop ends, so shown and view outlive every use the worker makes of them.
  worker.join();
  // ostrel-update takes over once this client has ended.
  if (handedOver) reject();
  return handedOver;
}

void LoginDialog::editProxy() {
  IniFile runIni = loadRunIni();
  ProxyDialog dialog(loadProxySettings(runIni, box_), this);
  // Cancelling leaves the ini untouched. A proxy password that cannot be protected is reported,
  // and nothing is saved.
  if (dialog.exec() != QDialog::Accepted) return;
  if (!saveProxySettings(runIni, box_, dialog.settings())) {
    std::fprintf(stderr, "ostrel: cannot protect the proxy password with %s\n", box_.keyFilePath().c_str());
    return;
  }
  saveRunIni(runIni);
}

void LoginDialog::editService() {
  IniFile runIni = loadRunIni();
  const ServiceSettings before = loadServiceSettings(runIni);
  ServiceDialog dialog(before, services_.commandLine, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string oldWebBase = services_.webBase;
  saveServiceSettings(runIni, dialog.settings());
  // Rereads the service settings with the command-line overrides, then pushes the new ports and
  // links out before the server list is reloaded.
  applyServiceSettings(services_, runIni);
  setQuotePorts(services_.ports);
  showLinks();
  // The servers of another service are no choice for this one.
  if (services_.webBase != oldWebBase) forgetServerList(runIni);
  loadServerList(runIni);
  saveRunIni(runIni);
}

void LoginDialog::browseOffline() {
  // No offline switch while a login request or the synchronisation is under way.
  if (loggingIn_ || synchronising_) return;
  offlineRequested_ = true;
  IniFile runIni = loadRunIni();
  // Only the save-password flag is stored here; the saved credentials are not touched.
  saveSavePasswordFlag(runIni, savePassword_->isChecked());
  saveRunIni(runIni);
  QDialog::accept();
}

void LoginDialog::reject() {
  // Closed while the login request runs: the dialog ends as soon as the request returns,
  // and its answer changes nothing.
  if (loggingIn_) abandoned_ = true;
  // The flag is stored on every close, including quitting and the update handover, which also goes
  // through reject.
  IniFile runIni = loadRunIni();
  saveSavePasswordFlag(runIni, savePassword_->isChecked());
  saveRunIni(runIni);
  StartupDialog::reject();
}

// Entries with problems are reported and left out, and command-line values override the ini. Every
// derived value is written into services and the global web base is set; the quote ports are
// applied by the caller.
void applyServiceSettings(LoginServices& services, const IniFile& runIni) {
  std::vector<std::string> problems;
  const ServiceSettings settings = withOverrides(loadServiceSettings(runIni, &problems), services.commandLine);
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "ostrel: %s: %s; left out\n", services.runIniPath.c_str(), problem.c_str());
  }
  services.webBase = webBaseOf(settings);
  trustServiceCertificate(settings);
  services.quoteHost = settings.quoteServer;
  services.ports = quotePortsOf(settings);
  setWebBaseUrl(services.webBase);
}

// Each round builds a fresh dialog from the same services. Changes a dialog makes to its own copy
// do not carry over to the next round; settings saved to the ini are reread.
StartupOutcome runLogin(const LoginServices& services, std::unique_ptr<StartupThread>& thread) {
  for (;;) {
    LoginDialog dialog(services);
    dialog.show();
    dialog.exec();
    if (dialog.offlineRequested()) return StartupOutcome::Offline;
    if (dialog.succeeded()) {
      // On success the startup thread moves to the caller.
      thread = dialog.takeThread();
      return StartupOutcome::Ready;
    }
    const bool cancelled = dialog.cancelRequested();
    std::unique_ptr<StartupThread> finished = dialog.takeThread();
    // The thread of a failed dialog, if any, is stopped before deciding what comes next.
    stopStartupThread(finished);
    // Cancelled, or closed without a login or after the new-version news.
    if (cancelled || !dialog.synchronising()) return StartupOutcome::Quit;
    const auto answer = QMessageBox::question(nullptr, text(kTitle), text(kStartupFailureText),
                                              QMessageBox::Yes | QMessageBox::No);
    // Any answer but No quits. No destroys the quote service and the data store before the next
    // dialog opens.
    if (answer != QMessageBox::No) return StartupOutcome::Quit;
    QuoteService::destroy();
    MarketDataStore::destroy();
  }
}

}  // namespace ostrel
