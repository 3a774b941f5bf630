/*
 * Handles the release key pair with libsodium's Ed25519: loading the key in effect, generating,
 * signing, verifying, and reading and writing keys as hex text files. Every libsodium call first
 * goes through sodiumReady, which initialises the library once. Keys are read through readText,
 * which caps the file at 4096 bytes. Keys are written through replaceFile with 0600 for the secret
 * key and 0644 for the public key.
 */
#include "platform/ReleaseSignature.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileReplace.h"

namespace ostrel {
namespace {

static_assert(sizeof(ReleasePublicKey) == crypto_sign_PUBLICKEYBYTES);
static_assert(sizeof(ReleaseSecretKey) == crypto_sign_SECRETKEYBYTES);
static_assert(sizeof(ReleaseSignature) == crypto_sign_BYTES);

// The public half of the maker's release key pair; the secret half never enters the tree.
constexpr const char* kBuiltInPublicKeyHex = "84da06784e63cf92c57127a881468f7e7619870a4a23af0c387d3e0cf64565a2";

constexpr std::size_t kMaxKeyFileSize = 4096;
constexpr mode_t kPublicKeyMode = 0644;
constexpr mode_t kSecretKeyMode = 0600;

// The static initialises the library on the first call only, and a failed initialisation stays
// failed.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> parseHexKey(const std::string& text) {
  // Only white space around the digits is trimmed; white space inside them changes the length and
  // fails.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::nullopt;
  const auto last = text.find_last_not_of(" \t\r\n");
  const std::string digits = text.substr(first, last - first + 1);
  // A 32-byte key needs exactly 64 digits, a 64-byte key exactly 128.
  if (digits.size() != 2 * N) return std::nullopt;
  std::array<std::uint8_t, N> key{};
  std::size_t length = 0;
  if (sodium_hex2bin(key.data(), N, digits.data(), digits.size(), nullptr, &length, nullptr) != 0 || length != N)
    return std::nullopt;
  return key;
}

std::optional<std::string> readText(const std::string& path) {
  auto bytes = readFileBytes(path, kMaxKeyFileSize);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool writeText(const std::string& path, const std::string& text, mode_t mode) {
  return replaceFile(path, text.data(), text.size(), mode);
}

// ("", name) gives name; "/a/" and "/a" both give "/a/update.pub".
std::string joinPath(const std::string& directory, const char* name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

const ReleasePublicKey& builtInReleasePublicKey() {
  // The built-in text must always parse, since the optional is dereferenced unchecked.
  static const ReleasePublicKey key = *parseHexKey<32>(kBuiltInPublicKeyHex);
  return key;
}

std::optional<ReleasePublicKey> releasePublicKeyFor(const std::string& programDirectory) {
  // Without a directory the name would be looked up in the current one, which anybody
  // starting the program chooses.
  if (programDirectory.empty()) return builtInReleasePublicKey();
  const std::string path = joinPath(programDirectory, kReleasePublicKeyFile);
  struct stat st;
  // Only a missing file falls back to the built-in key. Any other stat failure, or any existing
  // entry, is read, so a dangling symlink gives nullopt.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return builtInReleasePublicKey();
  auto text = readText(path);
  if (!text) return std::nullopt;
  return parseReleasePublicKey(*text);
}

std::optional<ReleaseKeyPair> generateReleaseKeyPair() {
  if (!sodiumReady()) return std::nullopt;
  ReleaseKeyPair pair;
  if (crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data()) != 0) return std::nullopt;
  return pair;
}

ReleaseSignature signRelease(std::span<const std::uint8_t> body, const ReleaseSecretKey& secretKey) {
  ReleaseSignature signature{};
  // crypto_sign_detached cannot fail for a well-formed key; sodium_init only picks
  // implementations and is needed before the first call.
  sodiumReady();
  // The return value is ignored; a nullptr length is allowed for detached signatures.
  crypto_sign_detached(signature.data(), nullptr, body.data(), body.size(), secretKey.data());
  return signature;
}

bool verifyRelease(std::span<const std::uint8_t> body, std::span<const std::uint8_t> signature,
                   const ReleasePublicKey& publicKey) {
  // A failed library initialisation makes every signature fail to verify.
  if (!sodiumReady() || signature.size() != crypto_sign_BYTES) return false;
  return crypto_sign_verify_detached(signature.data(), body.data(), body.size(), publicKey.data()) == 0;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  // sodium_bin2hex writes a terminating NUL, hence the extra byte and the pop_back; 32 bytes give
  // 64 characters.
  std::string text(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  text.pop_back();
  return text;
}

std::optional<ReleasePublicKey> parseReleasePublicKey(const std::string& text) { return parseHexKey<32>(text); }

std::optional<ReleaseSecretKey> parseReleaseSecretKey(const std::string& text) {
  auto key = parseHexKey<64>(text);
  if (!key) return std::nullopt;
  // libsodium's secret key is the 32-byte seed followed by the public key; a key whose
  // halves disagree would sign releases that nothing verifies.
  ReleaseKeyPair check;
  // The key pair is rebuilt from the first 32 bytes, the seed, and the whole 64-byte key must
  // match the rebuilt one.
  if (!sodiumReady() || crypto_sign_seed_keypair(check.publicKey.data(), check.secretKey.data(), key->data()) != 0 ||
      check.secretKey != *key)
    return std::nullopt;
  return key;
}

bool writeReleaseKeyPair(const std::string& directory, const ReleaseKeyPair& pair, std::string* error) {
  const std::string secretPath = joinPath(directory, kReleaseSecretKeyFile);
  const std::string publicPath = joinPath(directory, kReleasePublicKeyFile);
  struct stat st;
  // Any existing entry, even a symlink, makes the call refuse before anything is written.
  if (::lstat(secretPath.c_str(), &st) == 0) {
    setError(error, secretPath + " exists; move it away first, it is the only copy of that secret key");
    return false;
  }
  // The secret key is written first, so a failure on the public key still leaves the new secret
  // key on disk.
  if (!writeText(secretPath, toHex(pair.secretKey) + "\n", kSecretKeyMode)) {
    setError(error, "cannot write " + secretPath + ": " + std::strerror(errno));
    return false;
  }
  if (!writeText(publicPath, toHex(pair.publicKey) + "\n", kPublicKeyMode)) {
    setError(error, "cannot write " + publicPath + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

std::optional<ReleaseSecretKey> readReleaseSecretKey(const std::string& path, std::string* error) {
  auto text = readText(path);
  if (!text) {
    setError(error, "cannot read " + path);
    return std::nullopt;
  }
  auto key = parseReleaseSecretKey(*text);
  // The key comes back as nullopt with this message both for bad hex and for halves that disagree.
  if (!key) setError(error, path + " does not hold a secret key of 128 hex digits");
  return key;
}

}  // namespace ostrel
