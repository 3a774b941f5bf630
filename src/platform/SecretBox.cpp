/*
 * Seals and opens short secrets with a per-user secretbox key kept in a file of exactly one key.
 * protect reads the key file or creates it, then seals with a fresh random nonce. unprotect only
 * reads the key file and never creates it. Both wipe the key copy after use. The stored form is
 * Base64 of the nonce followed by the sealed text, which carries its tag.
 */
#include "platform/SecretBox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/AppFolders.h"
#include "platform/Base64.h"

namespace ostrel {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;
constexpr mode_t kKeyFileMode = 0600;
constexpr const char* kKeyFileName = "secret.key";

bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Reads the key when the file is a regular file of this user holding exactly one key; a
// file readable by others is narrowed to its owner first.
std::optional<Key> readKey(const std::string& path) {
  // O_NOFOLLOW makes the open fail on a symlink, so the check applies to the file itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Key key{};
  struct stat st {};
  // A file of the wrong size is refused, whether short or long.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_size == static_cast<off_t>(key.size());
  // Group and other bits are cleared in place; if chmod fails, the key is not used.
  if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, kKeyFileMode) == 0;
  ok = ok && ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  if (!ok) {
    // The buffer may hold part of a key, so it is wiped before the early return.
    sodium_memzero(key.data(), key.size());
    return std::nullopt;
  }
  return key;
}

std::optional<Key> createKey(const std::string& path) {
  Key key{};
  randombytes_buf(key.data(), key.size());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kKeyFileMode);
  // O_EXCL means a file created meanwhile by another process is used as it stands, through
  // readKey.
  if (fd < 0) return errno == EEXIST ? readKey(path) : std::nullopt;  // another process was first
  const bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return key;
}

}  // namespace

std::string SecretBox::defaultKeyPath() { return userConfigDirectory() + "/" + kKeyFileName; }

std::optional<std::string> SecretBox::protect(std::string_view secret) const {
  if (!sodiumReady()) return std::nullopt;
  auto key = readKey(keyFilePath_);
  if (!key) key = createKey(keyFilePath_);
  if (!key) return std::nullopt;
  // The nonce is 24 bytes and the tag 16, so a 5-byte secret seals to 45 bytes, which is 60 Base64
  // characters.
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                        secret.size(), nonce, key->data());
  sodium_memzero(key->data(), key->size());
  return base64Encode(std::string_view(reinterpret_cast<const char*>(sealed.data()), sealed.size()));
}

std::optional<std::string> SecretBox::unprotect(std::string_view text) const {
  if (!sodiumReady()) return std::nullopt;
  const auto sealed = base64Decode(text);
  // The minimum length keeps the size subtraction below from going negative.
  if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  auto key = readKey(keyFilePath_);
  if (!key) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed->data());
  std::string secret(sealed->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                             bytes + crypto_secretbox_NONCEBYTES,
                                             sealed->size() - crypto_secretbox_NONCEBYTES, bytes, key->data()) == 0;
  sodium_memzero(key->data(), key->size());
  if (!ok) return std::nullopt;
  return secret;
}

}  // namespace ostrel
