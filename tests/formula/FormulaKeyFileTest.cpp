/*
 * Tests loading the formula key from a file. A valid file sets the process-wide key, with a
 * trailing LF or CRLF dropped. A bad file keeps the previous key and returns an error that names
 * the path but none of the key text.
 */
#include "formula/FormulaKeyFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "formula/FormulaCipher.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class FormulaKeyFileTest : public ::testing::Test {
 public:
  // The key is process-wide, so it is restored here and reset before each case.
  ~FormulaKeyFileTest() override {
    setFormulaKey(kDefaultFormulaKey);
    fs::remove(path);
  }
  void write(const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  const std::string path = (fs::temp_directory_path() / "ostrel-formula-key-test").string();
};

TEST_F(FormulaKeyFileTest, ATrailingLineBreakIsNotPartOfTheKey) {
  const std::string key(kFormulaKeyLength, 'k');
  for (const std::string ending : {"", "\n", "\r\n"}) {
    setFormulaKey(kDefaultFormulaKey);
    write(key + ending);
    std::string error;
    EXPECT_TRUE(loadFormulaKeyFile(path, error)) << error;
    EXPECT_EQ(formulaKey(), key);
  }
}

TEST_F(FormulaKeyFileTest, ABadFileKeepsTheKeyAndNamesNoKeyText) {
  // "Zq" marks the key text, so the error can be searched for any leaked part of it. Each case is
  // missing, the wrong length, non-ASCII or split over two lines.
  const std::string secret = "Zq" + std::string(kFormulaKeyLength - 3, 'x');  // one character short
  const struct {
    const char* what;
    std::string contents;  // empty: no file
  } cases[] = {
      {"missing", ""},
      {"short", secret},
      {"long", secret + "yy"},
      {"not ASCII", secret.substr(1) + "\xC3\xA9"},
      {"two lines", secret.substr(0, 30) + "\n" + secret.substr(30)},
  };
  for (const auto& c : cases) {
    fs::remove(path);
    if (!c.contents.empty()) write(c.contents);
    std::string error;
    EXPECT_FALSE(loadFormulaKeyFile(path, error)) << c.what;
    EXPECT_EQ(formulaKey(), kDefaultFormulaKey) << c.what;
    EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find("Zq"), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace ostrel
