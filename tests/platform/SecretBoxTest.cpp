/*
 * Tests SecretBox, which seals strings with a key kept in a file at a given path. protect()
 * creates a 32-byte key file with mode 0600 when none exists and returns one line of Base64.
 * unprotect() never creates the key and returns nullopt for any text it cannot open. The file also
 * tests that Base64 decoding accepts only canonical text.
 */
#include "platform/SecretBox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Base64.h"

namespace ostrel {
namespace {

class SecretBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("secretbox-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string keyPath(const char* name = "secret.key") const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(SecretBoxTest, ProtectsWithAPrivateKeyFileAndRoundTrips) {
  const SecretBox box(keyPath());
  EXPECT_EQ(box.unprotect("anything"), std::nullopt) << "no key file yet";
  // A failed unprotect must leave no key file behind.
  EXPECT_FALSE(std::filesystem::exists(keyPath())) << "reading never creates the key";

  const auto sealed = box.protect("密码 pass");
  ASSERT_TRUE(sealed);
  struct stat st {};
  ASSERT_EQ(::stat(keyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The key file holds 32 raw bytes.
  EXPECT_EQ(st.st_size, 32);
  EXPECT_EQ(sealed->find("pass"), std::string::npos);
  EXPECT_TRUE(base64Decode(*sealed).has_value()) << "one line of standard Base64";
  EXPECT_EQ(box.unprotect(*sealed), "密码 pass");
  // Each protect() call uses a fresh nonce, so the same text seals differently each time.
  EXPECT_NE(box.protect("密码 pass"), sealed) << "a fresh nonce each time";

  // Another user's key (here: another key file) cannot open it, nor can a changed text.
  const SecretBox other(keyPath("other.key"));
  ASSERT_TRUE(other.protect("x"));
  EXPECT_EQ(other.unprotect(*sealed), std::nullopt);
  std::string tampered = *sealed;
  // Changing one Base64 character must make opening fail.
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  EXPECT_EQ(box.unprotect(tampered), std::nullopt);
  // Plain text merely Base64-encoded is not accepted as sealed text.
  EXPECT_EQ(box.unprotect(base64Encode("old plain form")), std::nullopt);
}

TEST_F(SecretBoxTest, NarrowsAnOpenKeyFileAndRefusesABrokenOne) {
  const SecretBox box(keyPath());
  const auto sealed = box.protect("s");
  ASSERT_TRUE(sealed);
  // The key file is widened here; unprotect still opens the text and narrows the mode back to
  // 0600.
  ASSERT_EQ(::chmod(keyPath().c_str(), 0644), 0);
  EXPECT_EQ(box.unprotect(*sealed), "s");
  struct stat st {};
  ASSERT_EQ(::stat(keyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::ofstream(keyPath("short.key")) << "too short";
  const SecretBox broken(keyPath("short.key"));
  EXPECT_EQ(broken.protect("s"), std::nullopt);
  // The key file's directory does not exist, and protect() gives nullopt.
  const SecretBox nowhere((dir_ / "missing" / "secret.key").string());
  EXPECT_EQ(nowhere.protect("s"), std::nullopt);
}

TEST(Base64Test, EncodesAndDecodesOnlyCanonicalText) {
  const struct {
    const char* plain;
    const char* text;
  } pairs[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
  for (const auto& p : pairs) {
    EXPECT_EQ(base64Encode(p.plain), p.text);
    EXPECT_EQ(base64Decode(p.text), p.plain);
  }
  // Each of these is refused: wrong or missing padding, too much padding, nonzero leftover bits
  // ("Zh=="), a line feed, a URL-safe character and padding at the front.
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9v\n", "Zm-v", "=Zm9"})
    EXPECT_EQ(base64Decode(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace ostrel
