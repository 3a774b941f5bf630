/*
 * Tests the free path functions once setDataRoot has pointed them at a scratch hqdata folder;
 * TearDown sets the root back to empty. Day files take a market prefix and the code digits. The
 * other per-stock files take the whole id in decimal. The test also checks that
 * ensureDataDirectories builds the folder set, and that findSkinDirectory prefers the program
 * folder over its parent.
 */
#include "market/DataPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "market/SkinDirectory.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class DataPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ostrel-paths-" + std::to_string(getpid()));
    fs::remove_all(root_);
    // The root is given with a trailing slash, and the expected paths show a single separator
    // after it.
    setDataRoot(root_.string() + "/hqdata/");
  }
  void TearDown() override {
    setDataRoot("");
    fs::remove_all(root_);
  }
  std::string r(const std::string& rest) { return root_.string() + "/hqdata/" + rest; }
  fs::path root_;
};

TEST_F(DataPathsTest, PerStockFileNames) {
  // The low digits of the id are written as hex text after the prefix: market byte 0 gives "sh",
  // 0x01 gives "sz".
  EXPECT_EQ(dayFile(0x600000), r("day/sh600000.day"));
  EXPECT_EQ(dayFile(0x1000001), r("day/sz000001.day"));
  EXPECT_EQ(dayFile(0x2000001), r("day/sh000001.day"));  // SB shares the "sh" prefix
  // Hex letters in the code stay as they are: 0x1A0001 gives "1A0001".
  EXPECT_EQ(dayFile(0x1A0001), r("day/sh1A0001.day"));
  // Decimal of the whole id, market byte included: 0x600000 is 6291456 and 0x1000001 is 16777217.
  EXPECT_EQ(min5File(0x600000), r("min5/6291456.mn5"));
  EXPECT_EQ(min5File(0x1000001), r("min5/16777217.mn5"));
  EXPECT_EQ(min5File(0x000001), r("min5/1.mn5"));
  EXPECT_EQ(tickFile(0x1000001), r("fenbi/16777217.fbl"));
  EXPECT_EQ(f10File(0x600000), r("f10/6291456.f10"));
  EXPECT_EQ(diagFile(0x600000), r("Diag/6291456.dia"));
}

TEST_F(DataPathsTest, MarketWideFiles) {
  EXPECT_EQ(codeListPath(), r("codelist.dat"));
  EXPECT_EQ(quoteTablePath(), r("reportprice.dat"));
  EXPECT_EQ(financePath(), r("finance.fin"));
  EXPECT_EQ(blocksPath(), r("groups.blk"));
  EXPECT_EQ(userStocksPath(), r("usrstock.dat"));
  EXPECT_EQ(exRightsPath(), r("pwr.dat"));
  EXPECT_EQ(formulaPath(), r("formula.dat"));
  EXPECT_EQ(shownFormulaPath(), r("showformula.dat"));
  EXPECT_EQ(paneLayoutPath(), r("techwin.conf"));
  // With an empty base, the default root is the bare relative name.
  EXPECT_EQ(defaultDataRoot(""), "hqdata");
}

TEST_F(DataPathsTest, EnsureCreatesTheDirectoriesButNotDiag) {
  fs::create_directories(root_);
  ASSERT_TRUE(ensureDataDirectories());
  // The empty entry checks the root folder itself.
  for (const char* dir : {"", "day", "f10", "fenbi", "min5", "Xdr"}) EXPECT_TRUE(fs::is_directory(r(dir))) << dir;
  EXPECT_FALSE(fs::exists(r("Diag")));
  // Running again with everything present is harmless; a lost Xdr comes back.
  fs::remove(r("Xdr"));
  ASSERT_TRUE(ensureDataDirectories());
  EXPECT_TRUE(fs::is_directory(r("Xdr")));
}

TEST_F(DataPathsTest, SkinDirectoryFallsBackToTheParent) {
  std::string program = root_.string() + "/bin/";
  fs::create_directories(program);
  fs::create_directories(root_ / "Skin/Default");
  // Without a Skin folder under the program folder, the search moves up one level.
  EXPECT_EQ(findSkinDirectory(program), root_.string() + "/Skin/Default");
  fs::create_directories(program + "Skin/Default");
  EXPECT_EQ(findSkinDirectory(program), program + "Skin/Default");
  EXPECT_EQ(findSkinDirectory("/"), "/Skin/Default");  // a root is its own parent
}

}  // namespace
}  // namespace ostrel
