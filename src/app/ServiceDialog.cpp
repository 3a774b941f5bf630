/*
 * Edits the service settings. The constructor fills each field from the saved settings, then shows
 * and disables any field the command line set. accept checks the enabled fields in order and stays
 * open on the first bad one, and settings() lays the editable fields over the saved values. Fields
 * the command line decides keep their saved values in the result, while the certificate field has
 * no command-line option and is always checked and taken from its text.
 */
#include "app/ServiceDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "net/TrustedCertificate.h"
#include "platform/SessionValues.h"

namespace ostrel {
namespace {

constexpr int kMaxPort = 65535;
constexpr int kMinimumWidth = 420;

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A field the command line sets shows that value, greyed, with the option that set it.
void showCommandLineValue(QLineEdit* field, const std::string& value, const char* option) {
  // An empty value means the command line left this field alone, so it stays editable with its
  // saved text.
  if (value.empty()) return;
  field->setText(QString::fromStdString(value));
  field->setEnabled(false);
  field->setToolTip(text("本次运行由命令行选项 %1 指定").arg(QString::fromLatin1(option)));
}

}  // namespace

ServiceDialog::ServiceDialog(const ServiceSettings& saved, const ServiceSettings& commandLine, QWidget* parent)
    : QDialog(parent), saved_(saved), commandLine_(commandLine) {
  setWindowTitle(text("服务设置"));
  setMinimumWidth(kMinimumWidth);
  web_ = new QLineEdit(QString::fromStdString(saved.webAddress), this);
  web_->setPlaceholderText(QString::fromUtf8(defaults::kWebBaseUrl));
  quoteServer_ = new QLineEdit(QString::fromStdString(saved.quoteServer), this);
  quoteServer_->setPlaceholderText(text("使用服务的服务器列表"));
  // A saved port of 0 or less shows an empty field, which the placeholder presents as the
  // automatic choice.
  quotePort_ = new QLineEdit(saved.quotePort > 0 ? QString::number(saved.quotePort) : QString(), this);
  quotePort_->setPlaceholderText(text("自动 (443, 22, 50002)"));
  // The validator keeps typed text to numbers from 0 to 65535; accept still checks the number
  // itself.
  quotePort_->setValidator(new QIntValidator(0, kMaxPort, quotePort_));  // numbers only
  certificate_ = new QLineEdit(QString::fromStdString(saved.caFile), this);
  certificate_->setPlaceholderText(text("只信任系统的证书"));
  auto* browse = new QPushButton(text("浏览..."), this);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, text("选择信任的证书"), certificate_->text(),
                                                      text("证书 (*.crt *.pem);;所有文件 (*)"));
    // A cancelled file chooser returns an empty name and leaves the field unchanged.
    if (!file.isEmpty()) certificate_->setText(file);
  });
  showCommandLineValue(web_, commandLine.webAddress, "--web");
  showCommandLineValue(quoteServer_, commandLine.quoteServer, "--host");
  // A command-line port of 0 or less becomes an empty string, which showCommandLineValue treats as
  // not set.
  showCommandLineValue(quotePort_, commandLine.quotePort > 0 ? std::to_string(commandLine.quotePort) : "", "--port");

  problem_ = new QLabel(this);
  problem_->setWordWrap(true);
  // Hidden until accept refuses a field.
  problem_->hide();
  auto* ok = new QPushButton(text("确定"), this);
  auto* close = new QPushButton(text("关闭"), this);
  // Default button, so Enter in a field goes through the validating accept.
  ok->setDefault(true);
  ok_ = ok;
  close_ = close;

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(text("网站地址："), web_);
  form->addRow(text("行情服务器："), quoteServer_);
  form->addRow(text("行情端口："), quotePort_);
  auto* certificateRow = new QHBoxLayout;
  certificateRow->addWidget(certificate_, 1);
  certificateRow->addWidget(browse);
  form->addRow(text("信任证书："), certificateRow);
  layout->addLayout(form);
  layout->addWidget(problem_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // accept is overridden, so this click runs the checks before the dialog can close.
  connect(ok, &QPushButton::clicked, this, &ServiceDialog::accept);
  connect(close, &QPushButton::clicked, this, &ServiceDialog::reject);
}

ServiceSettings ServiceDialog::settings() const {
  // Starts from the saved copy, so every field the command line decides keeps its saved value.
  ServiceSettings s = saved_;
  // An address that normalWebAddress does not accept is stored as empty.
  if (commandLine_.webAddress.empty()) s.webAddress = normalWebAddress(web_->text().toStdString()).value_or("");
  if (commandLine_.quoteServer.empty()) s.quoteServer = quoteServer_->text().trimmed().toStdString();
  // toInt gives 0 for an empty field, so a cleared port saves 0, which the constructor shows again
  // as empty.
  if (commandLine_.quotePort <= 0) s.quotePort = quotePort_->text().toInt();
  s.caFile = certificate_->text().trimmed().toStdString();
  return s;
}

void ServiceDialog::accept() {
  // refuse beeps, names the problem below the fields and puts the focus, with its text selected,
  // in the field at fault; returning from accept without QDialog::accept keeps the dialog open.
  const auto refuse = [this](QLineEdit* field, const char* why) {
    QApplication::beep();
    problem_->setText(text(why));
    problem_->show();
    field->setFocus();
    field->selectAll();
  };
  const QString web = web_->text().trimmed();
  // Each check applies only to an enabled field with text, so empty fields and command-line values
  // pass; the checks run in field order and stop at the first refusal.
  if (web_->isEnabled() && !web.isEmpty() && !normalWebAddress(web.toStdString())) {
    return refuse(web_, "网站地址应为 http:// 或 https:// 开头的地址，例如 http://192.168.1.10:8080/");
  }
  const QString host = quoteServer_->text().trimmed();
  if (quoteServer_->isEnabled() && !host.isEmpty() && !isDottedIpv4(host.toStdString())) {
    return refuse(quoteServer_, "行情服务器应为 IPv4 地址，例如 192.168.1.10；留空则使用服务的服务器列表");
  }
  bool isNumber = false;
  const int port = quotePort_->text().toInt(&isNumber);
  if (quotePort_->isEnabled() && !quotePort_->text().isEmpty() && (!isNumber || port < 0 || port > kMaxPort)) {
    return refuse(quotePort_, "行情端口应为 1 到 65535 的数；留空则依次尝试 443、22、50002");
  }
  const QString certificate = certificate_->text().trimmed();
  // The certificate is checked whenever it has text, since it cannot be set from the command line.
  if (!certificate.isEmpty() && !isCertificateFile(certificate.toStdString())) {
    return refuse(certificate_, "信任证书应为可读的 PEM 证书文件，例如服务器数据目录下的 tls/web.crt；留空则只信任系统的证书");
  }
  // Every check passed, so the dialog closes accepted and the caller reads settings().
  QDialog::accept();
}

}  // namespace ostrel
