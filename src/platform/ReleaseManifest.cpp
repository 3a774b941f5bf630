/*
 * Builds, splits, verifies and checks the signed release manifest. A manifest is signed over its
 * first three lines exactly as written. Reading goes through split, which parses the fields in
 * their fixed order and keeps the signed body as a view into the input. checkRelease and
 * runningReleaseVersion both verify the signature first and only then compare the product, the
 * program hash and the version.
 */
#include "platform/ReleaseManifest.h"

#include <sodium.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/FileReplace.h"

namespace ostrel {
namespace {

static_assert(sizeof(Sha256) == crypto_hash_sha256_BYTES);

constexpr std::string_view kProductField = "product=";
constexpr std::string_view kVersionField = "version=";
constexpr std::string_view kHashField = "sha256=";
constexpr std::string_view kSignatureField = "signature=";
constexpr mode_t kManifestMode = 0644;

// Yields exactly the lines split later cuts out as the body, in the same order with the same line
// feeds, so a signature made over one verifies over the other.
std::string manifestBody(const ReleaseManifest& manifest) {
  return std::string(kProductField) + manifest.product + "\n" + std::string(kVersionField) +
         std::to_string(manifest.version) + "\n" + std::string(kHashField) + toHex(manifest.programSha256) + "\n";
}

// The value of the line that starts `text` when that line is `field` followed by a value;
// `text` moves past the line.
std::optional<std::string_view> takeField(std::string_view& text, std::string_view field) {
  // A line needs its line feed, so a final line without one is not a field.
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos || !text.starts_with(field)) return std::nullopt;
  const std::string_view value = text.substr(field.size(), end - field.size());
  // The text moves past the line even when the value is empty and nullopt is returned.
  text.remove_prefix(end + 1);
  if (value.empty()) return std::nullopt;
  return value;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> fromHex(std::string_view hex) {
  std::array<std::uint8_t, N> bytes{};
  std::size_t length = 0;
  // The exact length check rejects separators and extra digits; a 32-byte hash needs exactly 64
  // hex digits.
  if (hex.size() != 2 * N ||
      sodium_hex2bin(bytes.data(), N, hex.data(), hex.size(), nullptr, &length, nullptr) != 0 || length != N) {
    return std::nullopt;
  }
  return bytes;
}

struct SignedManifest {
  ReleaseManifest manifest;
  std::string_view body;  // the signed lines
  ReleaseSignature signature{};
};

// The four fields must come in order, one per line, and nothing may follow the signature line.
std::optional<SignedManifest> split(std::string_view text) {
  SignedManifest parsed;
  std::string_view rest = text;
  const auto product = takeField(rest, kProductField);
  const auto version = takeField(rest, kVersionField);
  const auto hash = takeField(rest, kHashField);
  if (!product || !version || !hash) return std::nullopt;
  // The body runs from the start of the text to the end of the sha256 line, measured by how much
  // of it the three reads consumed.
  parsed.body = text.substr(0, text.size() - rest.size());
  const auto signature = takeField(rest, kSignatureField);
  if (!signature || !rest.empty()) return std::nullopt;

  // from_chars must consume the whole value, so "123x" fails, and versions of zero or below are
  // refused.
  const auto [end, ec] = std::from_chars(version->data(), version->data() + version->size(), parsed.manifest.version);
  const auto programHash = fromHex<sizeof(Sha256)>(*hash);
  const auto signatureBytes = fromHex<sizeof(ReleaseSignature)>(*signature);
  if (ec != std::errc{} || end != version->data() + version->size() || parsed.manifest.version <= 0 || !programHash ||
      !signatureBytes) {
    return std::nullopt;
  }
  parsed.manifest.product = std::string(*product);
  parsed.manifest.programSha256 = *programHash;
  parsed.signature = *signatureBytes;
  return parsed;
}

// A view over the same characters, with no copy; the text must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Sha256 sha256Of(std::span<const std::uint8_t> bytes) {
  Sha256 hash{};
  crypto_hash_sha256(hash.data(), bytes.data(), bytes.size());
  return hash;
}

// The signature covers the body bytes including their line feeds and is appended as the last line.
std::string signManifest(const ReleaseManifest& manifest, const ReleaseSecretKey& secretKey) {
  const std::string body = manifestBody(manifest);
  const ReleaseSignature signature = signRelease(bytesOf(body), secretKey);
  return body + std::string(kSignatureField) + toHex(signature) + "\n";
}

std::optional<ReleaseManifest> parseSignedManifest(std::string_view text) {
  auto parsed = split(text);
  if (!parsed) return std::nullopt;
  return parsed->manifest;
}

std::optional<ReleaseManifest> verifySignedManifest(std::string_view text, const ReleasePublicKey& publicKey) {
  auto parsed = split(text);
  if (!parsed || !verifyRelease(bytesOf(parsed->body), parsed->signature, publicKey)) return std::nullopt;
  return parsed->manifest;
}

ReleaseVerdict checkRelease(std::span<const std::uint8_t> program, std::string_view signedManifest,
                            const std::optional<ReleasePublicKey>& publicKey, std::int64_t runningVersion) {
  // Without a key nothing can verify, so the verdict is BadSignature.
  const auto manifest = publicKey ? verifySignedManifest(signedManifest, *publicKey) : std::nullopt;
  if (!manifest) return ReleaseVerdict::BadSignature;
  if (manifest->product != kReleaseProduct || manifest->programSha256 != sha256Of(program)) {
    return ReleaseVerdict::OtherProgram;
  }
  // An equal version counts as not newer: a running 20120522 refuses a manifest of 20120522.
  if (manifest->version <= runningVersion) return ReleaseVerdict::NotNewer;
  return ReleaseVerdict::Accepted;
}

// Every failure falls back to builtInVersion, and a manifest can only raise it. With a built-in
// 20120522 and a valid PROGRAM.sig naming 20130101 and the program's own hash, the result is
// 20130101. The same .sig beside different program bytes gives 20120522.
std::int64_t runningReleaseVersion(const std::string& path, const std::optional<ReleasePublicKey>& publicKey,
                                   std::int64_t builtInVersion) {
  if (path.empty() || !publicKey) return builtInVersion;
  const auto text = readFileBytes(path + kReleaseSignatureSuffix, kMaxManifestSize);
  if (!text) return builtInVersion;
  const auto manifest =
      verifySignedManifest(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), *publicKey);
  if (!manifest || manifest->product != kReleaseProduct || manifest->version <= builtInVersion) return builtInVersion;
  // The large program file is read only after the small manifest has passed.
  const auto program = readFileBytes(path, kMaxReleaseFileSize);
  if (!program || sha256Of(*program) != manifest->programSha256) return builtInVersion;
  return manifest->version;
}

bool signReleaseFile(const std::string& program, std::int64_t version, const ReleaseSecretKey& secretKey,
                     std::string* error) {
  auto body = readFileBytes(program, kMaxReleaseFileSize);
  if (!body) {
    if (error) *error = "cannot read " + program;
    return false;
  }
  // The product keeps its default, the release product.
  ReleaseManifest manifest;
  manifest.version = version;
  manifest.programSha256 = sha256Of(*body);
  const std::string text = signManifest(manifest, secretKey);
  const std::string path = program + kReleaseSignatureSuffix;
  if (!replaceFile(path, text.data(), text.size(), kManifestMode)) {
    // The message takes errno as replaceFile left it.
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace ostrel
