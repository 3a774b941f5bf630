/*
 * Builds the proxy dialog from a ProxySettings value and reads the value back from its widgets.
 * The access choice and the kind choice are two button groups, and the constants below map them to
 * the stored numbers. updateEnabling keeps the address, port and kind usable only for a named
 * proxy. accept checks the field lengths and the port before closing, so settings() read after an
 * accepted dialog holds only values in range.
 */
#include "app/ProxyDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// Stored AccessType values. Any stored value other than 1 or 3 shows as the system choice.
constexpr int kAccessSystem = 0;
constexpr int kAccessDirect = 1;
constexpr int kAccessNamed = 3;
// Stored ProxyType values. Any other stored value shows as HTTP.
constexpr int kKindSocks4 = 1;
constexpr int kKindSocks5 = 2;
constexpr int kKindHttp = 3;
constexpr int kMaxPort = 65535;

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

ProxyDialog::ProxyDialog(const ProxySettings& settings, QWidget* parent) : QDialog(parent) {
  setWindowTitle(text("设置代理服务器"));
  noProxy_ = new QRadioButton(text("不使用代理服务器"), this);
  systemProxy_ = new QRadioButton(text("使用与Internet Explorer相同的代理设置"), this);
  namedProxy_ = new QRadioButton(text("使用如下代理服务器"), this);
  auto* access = new QButtonGroup(this);
  for (QRadioButton* b : {noProxy_, systemProxy_, namedProxy_}) access->addButton(b);

  socks4_ = new QRadioButton(text("Socks4"), this);
  socks5_ = new QRadioButton(text("Socks5"), this);
  http_ = new QRadioButton(text("HTTP"), this);
  auto* kinds = new QButtonGroup(this);
  for (QRadioButton* b : {socks4_, socks5_, http_}) kinds->addButton(b);

  addressLabel_ = new QLabel(text("地址："), this);
  portLabel_ = new QLabel(text("端口："), this);
  userLabel_ = new QLabel(text("用户名："), this);
  passwordLabel_ = new QLabel(text("密码："), this);
  address_ = new QLineEdit(QString::fromStdString(settings.address), this);
  port_ = new QLineEdit(QString::number(settings.port), this);
  // The validator lets an empty or partial text stay in the field, so accept still checks the
  // port.
  port_->setValidator(new QIntValidator(0, kMaxPort, port_));  // numbers only
  user_ = new QLineEdit(QString::fromStdString(settings.user), this);
  password_ = new QLineEdit(QString::fromStdString(settings.password), this);
  password_->setEchoMode(QLineEdit::Password);

  auto* ok = new QPushButton(text("确定"), this);
  auto* close = new QPushButton(text("关闭"), this);
  ok->setDefault(true);
  ok_ = ok;
  close_ = close;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(noProxy_);
  layout->addWidget(systemProxy_);
  layout->addWidget(namedProxy_);
  auto* kindRow = new QHBoxLayout;
  for (QRadioButton* b : {socks4_, socks5_, http_}) kindRow->addWidget(b);
  layout->addLayout(kindRow);
  auto* grid = new QGridLayout;
  grid->addWidget(addressLabel_, 0, 0);
  grid->addWidget(address_, 0, 1);
  grid->addWidget(portLabel_, 0, 2);
  grid->addWidget(port_, 0, 3);
  grid->addWidget(userLabel_, 1, 0);
  grid->addWidget(user_, 1, 1);
  grid->addWidget(passwordLabel_, 1, 2);
  grid->addWidget(password_, 1, 3);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  (settings.accessType == kAccessDirect   ? noProxy_
   : settings.accessType == kAccessNamed ? namedProxy_
                                          : systemProxy_)
      ->setChecked(true);
  (settings.proxyType == kKindSocks4   ? socks4_
   : settings.proxyType == kKindSocks5 ? socks5_
                                        : http_)
      ->setChecked(true);

  // Each call reads the current checks, so several toggles from one switch still leave the
  // enabling of the final state.
  for (QRadioButton* b : {noProxy_, systemProxy_, namedProxy_, socks4_, socks5_, http_}) {
    connect(b, &QRadioButton::toggled, this, [this] { updateEnabling(); });
  }
  connect(ok, &QPushButton::clicked, this, &ProxyDialog::accept);
  connect(close, &QPushButton::clicked, this, &ProxyDialog::reject);
  // The setChecked calls above ran before these connections, so the first enabling is set here.
  updateEnabling();
}

void ProxyDialog::updateEnabling() {
  const bool named = namedProxy_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{addressLabel_, address_, portLabel_, port_, socks4_, socks5_, http_}) {
    w->setEnabled(named);
  }
  // Socks4 carries no password, and its user is not asked for here.
  const bool credentials = named && !socks4_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{userLabel_, user_, passwordLabel_, password_}) {
    w->setEnabled(credentials);
  }
}

ProxySettings ProxyDialog::settings() const {
  ProxySettings s;
  // Neither "no proxy" nor "named" checked means the system choice, 0.
  s.accessType = noProxy_->isChecked() ? kAccessDirect : namedProxy_->isChecked() ? kAccessNamed : kAccessSystem;
  s.proxyType = socks4_->isChecked() ? kKindSocks4 : socks5_->isChecked() ? kKindSocks5 : kKindHttp;
  s.address = address_->text().toStdString();
  s.port = port_->text().toInt();
  s.user = user_->text().toStdString();
  s.password = password_->text().toStdString();
  return s;
}

void ProxyDialog::accept() {
  // refuse returns void, so "return refuse(...)" leaves accept without closing the dialog.
  const auto refuse = [](QLineEdit* field) {
    QApplication::beep();
    field->setFocus();
    field->selectAll();
  };
  // The first field over kProxyFieldLimit, in the order address, user, password, takes the focus.
  // Length is counted in QString units.
  for (QLineEdit* field : {address_, user_, password_}) {
    if (static_cast<std::size_t>(field->text().size()) > kProxyFieldLimit) return refuse(field);
  }
  bool isNumber = false;
  const int port = port_->text().toInt(&isNumber);
  // An empty port field fails toInt, and "70000" is over 65535; both beep and select the port.
  if (!isNumber || port < 0 || port > kMaxPort) return refuse(port_);
  QDialog::accept();
}

}  // namespace ostrel
