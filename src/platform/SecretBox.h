#pragma once
// Protection of stored secrets (saved user name and passwords in run.ini): libsodium's
// secretbox (XSalsa20-Poly1305) with a random key of this user, kept in a key file that
// only its owner may read. The protected form is Base64 of nonce + sealed text, one line.
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class SecretBox {
 public:
  explicit SecretBox(std::string keyFilePath) : keyFilePath_(std::move(keyFilePath)) {}

  // The key file of this user: $XDG_CONFIG_HOME/ostrel/secret.key.
  static std::string defaultKeyPath();

  const std::string& keyFilePath() const { return keyFilePath_; }

  // The protected form; the key file is created (mode 0600) when missing. Nothing when no
  // usable key can be had.
  std::optional<std::string> protect(std::string_view secret) const;

  // The secret back; nothing when the text is not a protected form sealed with this key
  // (or there is no key file).
  std::optional<std::string> unprotect(std::string_view text) const;

 private:
  std::string keyFilePath_;
};

}  // namespace ostrel
