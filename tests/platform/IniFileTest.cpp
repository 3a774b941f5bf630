/*
 * Checks IniFile's parsing, editing and saving. parse() reads section and key names without regard
 * to case and trims blanks around values. value() gives nullopt, or the default passed in, for a
 * missing key. setValue() and removeKey() edit in place, so text() still carries comments, unknown
 * keys and CRLF line ends. load() and save() run against a scratch folder to check the file mode
 * and that no temporary file is left behind.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ostrel {
namespace {

// Lines before the first section, and lines starting with ";" or "#", give no key. When two keys
// differ only in case, the first one wins, so the name read is "alice".
TEST(IniFileTest, ReadsValuesWithoutCaseAndBlanks) {
  const IniFile ini = IniFile::parse(
      "; saved by an older build\n"
      "ignored=before any section\n"
      "[UserInfo]\n"
      "  Name = alice  \n"
      "name=second wins never\n"
      "[global]\n"
      "SavePassWd=false\n"
      "# a comment=not a key\n"
      "Empty=\n");
  EXPECT_EQ(ini.value("userinfo", "NAME"), "alice");
  EXPECT_EQ(ini.value("Global", "SavePassWd"), "false");
  EXPECT_EQ(ini.value("Global", "Empty"), "");
  EXPECT_EQ(ini.value("Global", "# a comment"), std::nullopt);
  EXPECT_EQ(ini.value("Global", "Missing"), std::nullopt);
  EXPECT_EQ(ini.value("", "ignored"), std::nullopt);
  EXPECT_EQ(ini.value("ProxyInfo", "AccessType", "0"), "0");
}

// setValue() replaces a value in place. A new key goes after the section's last key line, before
// the blank line, and a new section goes at the end. Written lines keep the file's CRLF, and the
// newline is dropped from a value, so "3\n[Injected]" cannot start a section.
TEST(IniFileTest, RewriteKeepsCommentsUnknownKeysAndLineEnds) {
  IniFile ini = IniFile::parse(
      "; top comment\r\n"
      "[LiveServer]\r\n"
      "0=a,1.2.3.4\r\n"
      "Extra=kept\r\n"
      "\r\n"
      "[Global]\r\n"
      "InstallFlag=1\r\n");
  ini.setValue("liveserver", "0", "b,5.6.7.8");
  ini.setValue("LiveServer", "default", "b,5.6.7.8");
  ini.setValue("ProxyInfo", "AccessType", "3\n[Injected]");
  EXPECT_EQ(ini.text(),
            "; top comment\r\n"
            "[LiveServer]\r\n"
            "0=b,5.6.7.8\r\n"
            "Extra=kept\r\n"
            "default=b,5.6.7.8\r\n"
            "\r\n"
            "[Global]\r\n"
            "InstallFlag=1\r\n"
            "[ProxyInfo]\r\n"
            "AccessType=3[Injected]\r\n");
  EXPECT_EQ(IniFile::parse(ini.text()).value("ProxyInfo", "AccessType"), "3[Injected]");
}

// A file built from nothing is written with LF line ends.
TEST(IniFileTest, StartsEmptyAndWritesNewSections) {
  IniFile ini;
  ini.setValue("Global", "SavePassWd", "true");
  ini.setValue("UserInfo", "Name", "x");
  EXPECT_EQ(ini.text(), "[Global]\nSavePassWd=true\n[UserInfo]\nName=x\n");
  ini.removeKey("userinfo", "name");
  EXPECT_EQ(ini.value("UserInfo", "Name"), std::nullopt);
}

class IniFileSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("ini-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path() const { return (dir_ / "run.ini").string(); }
  std::filesystem::path dir_;
};

// A new file gets mode 0600, and saving over an existing file keeps its mode, 0640 here. A single
// entry left in the folder shows that no temporary file remains. Saving into a missing directory
// fails.
TEST_F(IniFileSaveTest, SavesAtomicallyAndKeepsTheFileMode) {
  ASSERT_TRUE(IniFile::load(path()).has_value()) << "a missing file reads as empty";
  IniFile ini;
  ini.setValue("Global", "InstallFlag", "20120522");
  ASSERT_TRUE(ini.save(path()));
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file holds protected secrets";

  ASSERT_EQ(::chmod(path().c_str(), 0640), 0);
  ini.setValue("Global", "SavePassWd", "false");
  ASSERT_TRUE(ini.save(path()));
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  auto again = IniFile::load(path());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->value("Global", "SavePassWd"), "false");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no temporary file left";

  EXPECT_FALSE(ini.save((dir_ / "missing" / "run.ini").string()));
}

}  // namespace
}  // namespace ostrel
