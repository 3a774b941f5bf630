#pragma once
// The release key: every program the client downloads and the updater installs comes with
// a manifest signed with Ed25519 (see ReleaseManifest), checked against the release public
// key before a byte of it is written or run. The public key is built in; a file update.pub
// (64 hex digits) in the program's own directory replaces it, so that a site can sign with
// its own key pair.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ostrel {

using ReleasePublicKey = std::array<std::uint8_t, 32>;
using ReleaseSecretKey = std::array<std::uint8_t, 64>;
using ReleaseSignature = std::array<std::uint8_t, 64>;

struct ReleaseKeyPair {
  ReleasePublicKey publicKey;
  ReleaseSecretKey secretKey;
};

inline constexpr const char* kReleasePublicKeyFile = "update.pub";
inline constexpr const char* kReleaseSecretKeyFile = "update.key";
inline constexpr const char* kReleaseSignatureSuffix = ".sig";
// No program we ship comes near this; a larger file is refused instead of read into memory.
inline constexpr std::size_t kMaxReleaseFileSize = 256u << 20;

// The key the maker's releases are signed with.
const ReleasePublicKey& builtInReleasePublicKey();

// The key in effect for a program in `programDirectory` (with its trailing "/"): the
// content of update.pub there, else the built-in key. An update.pub that cannot be read
// or parsed gives nullopt, so that nothing verifies rather than the wrong key. An empty
// directory (the program's own could not be found) gives the built-in key.
std::optional<ReleasePublicKey> releasePublicKeyFor(const std::string& programDirectory);

std::optional<ReleaseKeyPair> generateReleaseKeyPair();
ReleaseSignature signRelease(std::span<const std::uint8_t> body, const ReleaseSecretKey& secretKey);
// False for a signature of any length other than 64 bytes.
bool verifyRelease(std::span<const std::uint8_t> body, std::span<const std::uint8_t> signature,
                   const ReleasePublicKey& publicKey);

// Hex texts of keys: lower-case digits when written; surrounding white space is allowed
// when read, any other deviation makes the parse fail.
std::string toHex(std::span<const std::uint8_t> bytes);
std::optional<ReleasePublicKey> parseReleasePublicKey(const std::string& text);
std::optional<ReleaseSecretKey> parseReleaseSecretKey(const std::string& text);

// Writes DIR/update.pub and DIR/update.key (mode 0600). Refuses to overwrite an existing
// update.key, whose loss would leave every installed client unable to take an update.
bool writeReleaseKeyPair(const std::string& directory, const ReleaseKeyPair& pair, std::string* error);
// Reads a secret key file written by writeReleaseKeyPair.
std::optional<ReleaseSecretKey> readReleaseSecretKey(const std::string& path, std::string* error);

}  // namespace ostrel
