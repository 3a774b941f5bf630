#pragma once
// A release's signed manifest: the product, the version and the SHA-256 of the program,
// signed together with the release key. The signature binds the program to its version, so
// an older signed program cannot pass for a newer one. ostrel-cli release-sign writes it
// beside the program as PROGRAM.sig; the updater keeps the installed program's beside it
// the same way, so the version a program runs as survives an update. Its text:
//   product=ostrel
//   version=20130101
//   sha256=<64 hex digits>
//   signature=<128 hex digits: Ed25519 over the three lines above, line feeds included>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ReleaseSignature.h"

namespace ostrel {

inline constexpr const char* kReleaseProduct = "ostrel";
// A manifest is under 300 bytes; a larger file is not one.
inline constexpr std::size_t kMaxManifestSize = 1024;

using Sha256 = std::array<std::uint8_t, 32>;

struct ReleaseManifest {
  std::string product = kReleaseProduct;
  std::int64_t version = 0;
  Sha256 programSha256{};
};

Sha256 sha256Of(std::span<const std::uint8_t> bytes);

// The signed text of the manifest.
std::string signManifest(const ReleaseManifest& manifest, const ReleaseSecretKey& secretKey);
// The manifest of a signed text, its signature unchecked (the server, which holds no key,
// reads what it serves); nothing when the text is not one.
std::optional<ReleaseManifest> parseSignedManifest(std::string_view text);
// The manifest when the text is one and its signature verifies.
std::optional<ReleaseManifest> verifySignedManifest(std::string_view text, const ReleasePublicKey& publicKey);

enum class ReleaseVerdict {
  Accepted,
  BadSignature,  // not a manifest, no key, or a signature that does not verify
  NotNewer,      // its version is not above the running one
  OtherProgram,  // of another product, or of other program bytes
};

// Whether `program` with its signed manifest may replace a program running as
// `runningVersion`.
ReleaseVerdict checkRelease(std::span<const std::uint8_t> program, std::string_view signedManifest,
                            const std::optional<ReleasePublicKey>& publicKey, std::int64_t runningVersion);

// The version the program at `path` runs as: `builtInVersion`, or the newer version of the
// signed manifest beside it (PROGRAM.sig) when that verifies and names these very bytes.
std::int64_t runningReleaseVersion(const std::string& path, const std::optional<ReleasePublicKey>& publicKey,
                                   std::int64_t builtInVersion);

// Signs the file `program` as `version` of the product: writes PROGRAM.sig.
bool signReleaseFile(const std::string& program, std::int64_t version, const ReleaseSecretKey& secretKey,
                     std::string* error);

}  // namespace ostrel
