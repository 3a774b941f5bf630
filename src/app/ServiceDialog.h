#pragma once
// The service dialog "服务设置": the web service's address, and optionally one quote server
// with its port for a service whose own server list does not fit, and the certificate
// trusted for an https service that made its own. A field the command line
// sets (--web, --host, --port) is shown with that value and cannot be edited; its saved
// value stays as it was. Whoever opened the dialog saves the result.
#include <QDialog>

#include "net/ServiceSettings.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace ostrel {

class ServiceDialog : public QDialog {
 public:
  ServiceDialog(const ServiceSettings& saved, const ServiceSettings& commandLine, QWidget* parent = nullptr);

  // The settings to save: the fields as typed (the web address in its normal form), the
  // saved values where the command line decides.
  ServiceSettings settings() const;

  QLineEdit* webEdit() const { return web_; }
  QLineEdit* quoteServerEdit() const { return quoteServer_; }
  QLineEdit* quotePortEdit() const { return quotePort_; }
  QLineEdit* certificateEdit() const { return certificate_; }
  QLabel* problemLabel() const { return problem_; }
  QAbstractButton* okButton() const { return ok_; }
  QAbstractButton* closeButton() const { return close_; }

  // "确定": a web address that is not http:// or https://, a quote server that is not a
  // dotted IPv4 address, a port over 65535 or a certificate file that holds no PEM
  // certificate is named below the fields and takes the focus; the dialog stays open.
  void accept() override;

 private:
  ServiceSettings saved_;
  ServiceSettings commandLine_;
  QLineEdit *web_, *quoteServer_, *quotePort_, *certificate_;
  QLabel* problem_;
  QAbstractButton *ok_, *close_;
};

}  // namespace ostrel
