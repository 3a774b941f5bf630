/*
 * Keeps one process-wide trusted-certificate path behind a mutex and tells whether a file looks
 * like a PEM certificate.
 */
#include "net/TrustedCertificate.h"

#include <mutex>

#include "platform/FileReplace.h"

namespace ostrel {
namespace {

constexpr std::size_t kMaxCertificateFileBytes = 1 << 20;

std::mutex& trustMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& trustedPath() {
  static std::string path;
  return path;
}

}  // namespace

void setTrustedCertificateFile(std::string path) {
  std::lock_guard lock(trustMutex());
  trustedPath() = std::move(path);
}

std::string trustedCertificateFile() {
  std::lock_guard lock(trustMutex());
  return trustedPath();
}

bool isCertificateFile(const std::string& path) {
  const auto bytes = readFileBytes(path, kMaxCertificateFileBytes);
  if (!bytes) return false;
  const std::string text(bytes->begin(), bytes->end());
  // Only the PEM begin marker is sought, anywhere in the text; nothing around it is parsed.
  return text.find("-----BEGIN CERTIFICATE-----") != std::string::npos;
}

}  // namespace ostrel
