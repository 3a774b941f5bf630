/*
 * Tests release signing. signRelease and verifyRelease work on raw bytes. releasePublicKeyFor
 * chooses between an update.pub file beside the program and the built-in key. writeReleaseKeyPair
 * writes the key files. Signed manifests bind product, version and the program's sha256, and
 * checkRelease turns them into a ReleaseVerdict. Each fixture test gets its own empty temporary
 * directory.
 */
#include "platform/ReleaseSignature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/FileReplace.h"
#include "platform/ReleaseManifest.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class ReleaseSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid keeps concurrent test processes apart, and remove_all clears whatever an aborted
    // earlier run left.
    dir_ = fs::temp_directory_path() / ("ostrel-release-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void writeFile(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  // Adds the trailing slash; one check below passes the directory without it.
  std::string dir() const { return dir_.string() + "/"; }

  fs::path dir_;
};

TEST_F(ReleaseSignatureTest, OnlyTheUntouchedBodyWithItsOwnKeyVerifies) {
  auto pair = generateReleaseKeyPair();
  auto other = generateReleaseKeyPair();
  ASSERT_TRUE(pair && other);
  const std::vector<std::uint8_t> body(20000, 0x5a);
  const ReleaseSignature signature = signRelease(body, pair->secretKey);
  EXPECT_TRUE(verifyRelease(body, signature, pair->publicKey));

  auto changedBody = body;
  // A single flipped bit in the middle of the 20000-byte body must be enough to fail verification.
  changedBody[12345] ^= 1;
  auto changedSignature = signature;
  changedSignature[0] ^= 1;
  // A signature one byte short or one byte long is refused rather than truncated or padded to fit.
  const std::vector<std::uint8_t> shortSignature(signature.begin(), signature.end() - 1);
  std::vector<std::uint8_t> longSignature(signature.begin(), signature.end());
  longSignature.push_back(0);
  const std::vector<std::uint8_t> shorterBody(body.begin(), body.end() - 1);

  EXPECT_FALSE(verifyRelease(changedBody, signature, pair->publicKey));
  EXPECT_FALSE(verifyRelease(body, changedSignature, pair->publicKey));
  EXPECT_FALSE(verifyRelease(body, shortSignature, pair->publicKey));
  EXPECT_FALSE(verifyRelease(body, longSignature, pair->publicKey));
  EXPECT_FALSE(verifyRelease(shorterBody, signature, pair->publicKey));
  EXPECT_FALSE(verifyRelease(body, signature, other->publicKey));
  // An empty signature is refused as well.
  EXPECT_FALSE(verifyRelease(body, {}, pair->publicKey));
}

TEST_F(ReleaseSignatureTest, UpdatePubBesideTheProgramReplacesTheBuiltInKey) {
  // With no update.pub in the directory, the built-in key is used.
  EXPECT_EQ(releasePublicKeyFor(dir()), builtInReleasePublicKey());

  auto pair = generateReleaseKeyPair();
  ASSERT_TRUE(pair);
  // The key file holds hex text, and a trailing line feed is accepted.
  writeFile("update.pub", toHex(pair->publicKey) + "\n");
  EXPECT_EQ(releasePublicKeyFor(dir()), pair->publicKey);
  EXPECT_EQ(releasePublicKeyFor(dir_.string()), pair->publicKey) << "directory without its trailing slash";
  // An unknown program directory must not mean the current one.
  const auto saved = fs::current_path();
  // The current directory holds a valid update.pub, yet an empty program directory must still give
  // the built-in key.
  fs::current_path(dir_);
  EXPECT_EQ(releasePublicKeyFor(""), builtInReleasePublicKey());
  fs::current_path(saved);

  // A damaged key file stops every update instead of falling back to another key.
  const std::string hex = toHex(pair->publicKey);
  // Five damaged forms: a digit missing, a digit extra, a non-hex digit, an empty file and
  // trailing text. Each must give nullopt.
  for (const std::string& damaged : {hex.substr(1), hex + "0", "g" + hex.substr(1), std::string(), hex + " x"}) {
    writeFile("update.pub", damaged);
    EXPECT_EQ(releasePublicKeyFor(dir()), std::nullopt) << damaged;
  }
}

TEST_F(ReleaseSignatureTest, KeyPairFilesSignAReleaseThatVerifiesBesideTheProgram) {
  auto pair = generateReleaseKeyPair();
  ASSERT_TRUE(pair);
  std::string error;
  ASSERT_TRUE(writeReleaseKeyPair(dir_.string(), *pair, &error)) << error;

  struct stat st;
  ASSERT_EQ(stat((dir_ / "update.key").c_str(), &st), 0);
  // The secret key file must be readable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // update.key already exists, so a second pair is refused.
  EXPECT_FALSE(writeReleaseKeyPair(dir_.string(), *generateReleaseKeyPair(), &error)) << "overwrote update.key";
  EXPECT_EQ(releasePublicKeyFor(dir()), pair->publicKey) << "the refused pair must not replace update.pub";

  auto secret = readReleaseSecretKey((dir_ / "update.key").string(), &error);
  ASSERT_TRUE(secret) << error;
  writeFile("program", std::string(3000, 'p'));
  // Signing for version 20130101 writes program.sig beside the program.
  ASSERT_TRUE(signReleaseFile((dir_ / "program").string(), 20130101, *secret, &error)) << error;
  auto body = readFileBytes((dir_ / "program").string(), kMaxReleaseFileSize);
  auto manifest = readFileBytes((dir_ / "program.sig").string(), kMaxManifestSize);
  ASSERT_TRUE(body && manifest);
  const std::string text(manifest->begin(), manifest->end());
  // The running version 20121231 is older than 20130101, so the release is accepted.
  EXPECT_EQ(checkRelease(*body, text, releasePublicKeyFor(dir()), 20121231), ReleaseVerdict::Accepted);
  // rfind at position 0 tests a prefix: the manifest must begin with exactly these lines, in this
  // order, before its signature line.
  EXPECT_EQ(text.rfind("product=ostrel\nversion=20130101\nsha256=" + toHex(sha256Of(*body)) + "\nsignature=", 0), 0u)
      << text;
}

// The manifest binds product, version and program: changing any line breaks the signature,
// and a signed manifest of an older version or of other bytes is refused for what it is.
TEST_F(ReleaseSignatureTest, AManifestVouchesForItsVersionAndItsProgramOnly) {
  const auto pair = *generateReleaseKeyPair();
  const std::vector<std::uint8_t> program(5000, 0x42);
  ReleaseManifest manifest;
  manifest.version = 20130101;
  manifest.programSha256 = sha256Of(program);
  const std::string text = signManifest(manifest, pair.secretKey);
  // Replaces the first match of from in the signed text; used below to raise the version after
  // signing.
  const auto replaced = [&text](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  ReleaseManifest older = manifest;
  older.version = 20120101;
  ReleaseManifest otherProduct = manifest;
  otherProduct.product = "other";
  // The running version decides NotNewer: 20130101 against 20121231 is accepted, but against
  // 20130101 itself it is refused. Any edit to the signed text, even removing the last line feed,
  // gives BadSignature. A validly signed manifest for another product gives OtherProgram.
  const struct {
    const char* name;
    std::string manifest;
    std::int64_t running;
    ReleaseVerdict verdict;
  } cases[] = {
      {"newer than the running one", text, 20121231, ReleaseVerdict::Accepted},
      {"the running version itself", text, 20130101, ReleaseVerdict::NotNewer},
      {"older than the running one", signManifest(older, pair.secretKey), 20121231, ReleaseVerdict::NotNewer},
      {"version raised after signing", replaced("20130101", "20990101"), 20121231, ReleaseVerdict::BadSignature},
      {"another product", signManifest(otherProduct, pair.secretKey), 20121231, ReleaseVerdict::OtherProgram},
      {"a line added", text + "extra=1\n", 20121231, ReleaseVerdict::BadSignature},
      {"no final line feed", text.substr(0, text.size() - 1), 20121231, ReleaseVerdict::BadSignature},
      {"empty", "", 20121231, ReleaseVerdict::BadSignature},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkRelease(program, c.manifest, pair.publicKey, c.running), c.verdict) << c.name;
  }
  auto changedProgram = program;
  // The manifest is untouched, so the verdict reports that the program's hash no longer matches
  // rather than a bad signature.
  changedProgram[100] ^= 1;
  EXPECT_EQ(checkRelease(changedProgram, text, pair.publicKey, 20121231), ReleaseVerdict::OtherProgram);
  EXPECT_EQ(checkRelease(program, text, generateReleaseKeyPair()->publicKey, 20121231), ReleaseVerdict::BadSignature);
  // No key at all, as a damaged update.pub gives, counts as a bad signature.
  EXPECT_EQ(checkRelease(program, text, std::nullopt, 20121231), ReleaseVerdict::BadSignature);
}

TEST_F(ReleaseSignatureTest, SecretKeyWhoseHalvesDisagreeIsRefused) {
  auto pair = generateReleaseKeyPair();
  auto other = generateReleaseKeyPair();
  ASSERT_TRUE(pair && other);
  ReleaseSecretKey mixed = pair->secretKey;
  // The bytes from offset 32 of a secret key hold its public half; putting another pair's public
  // key there must make parsing fail.
  std::copy(other->publicKey.begin(), other->publicKey.end(), mixed.begin() + 32);
  EXPECT_TRUE(parseReleaseSecretKey(toHex(pair->secretKey)));
  EXPECT_FALSE(parseReleaseSecretKey(toHex(mixed)));
  // A public key alone, at half the length, is not a secret key.
  EXPECT_FALSE(parseReleaseSecretKey(toHex(pair->publicKey)));
}

}  // namespace
}  // namespace ostrel
