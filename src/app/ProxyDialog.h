#pragma once
// The proxy dialog "设置代理服务器": how the web requests reach the service (no proxy, the
// system's proxy settings, or a named Socks4, Socks5 or HTTP proxy with its credentials).
// It edits a ProxySettings value; whoever opened it saves the result.
#include <QDialog>

#include "net/ProxySettings.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ostrel {

class ProxyDialog : public QDialog {
 public:
  explicit ProxyDialog(const ProxySettings& settings, QWidget* parent = nullptr);

  // The settings as the dialog shows them: AccessType 1, 3 or 0 from the access choice,
  // ProxyType 1, 2 or 3 from the kind, the texts of the fields.
  ProxySettings settings() const;

  QRadioButton* noProxyButton() const { return noProxy_; }
  QRadioButton* systemProxyButton() const { return systemProxy_; }
  QRadioButton* namedProxyButton() const { return namedProxy_; }
  QRadioButton* socks4Button() const { return socks4_; }
  QRadioButton* socks5Button() const { return socks5_; }
  QRadioButton* httpButton() const { return http_; }
  QLineEdit* addressEdit() const { return address_; }
  QLineEdit* portEdit() const { return port_; }
  QLineEdit* userEdit() const { return user_; }
  QLineEdit* passwordEdit() const { return password_; }
  QAbstractButton* okButton() const { return ok_; }
  QAbstractButton* closeButton() const { return close_; }

 public:
  // "确定": a field over its limit, or a port that is not 0 to 65535, beeps and takes the
  // focus; the dialog then stays open, so nothing out of range is saved.
  void accept() override;

 private:
  void updateEnabling();

  QRadioButton *noProxy_, *systemProxy_, *namedProxy_;
  QRadioButton *socks4_, *socks5_, *http_;
  QLabel *addressLabel_, *portLabel_, *userLabel_, *passwordLabel_;
  QLineEdit *address_, *port_, *user_, *password_;
  QAbstractButton *ok_, *close_;
};

}  // namespace ostrel
