/*
 * Checks the same file names as the free path functions, but through a DataTree value that carries
 * its own root. It adds drawing files, the index-status file and the client-wide tree. tree()
 * builds a new DataTree over the scratch hqdata folder on each call. This lets equality between
 * trees show how roots are normalised. The client tree follows setClientDataRoot and returns to
 * the default when it is given an empty root.
 */
#include "market/DataTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "market/ClientDataTree.h"
#include "market/SkinDirectory.h"
#include "platform/AppFolders.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class DataTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ostrel-paths-" + std::to_string(getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string r(const std::string& rest) { return root_.string() + "/hqdata/" + rest; }
  // Built on every call and never stored, so each test starts from an unchanged root.
  DataTree tree() const { return DataTree(root_.string() + "/hqdata/"); }
  fs::path root_;
};

TEST_F(DataTreeTest, PerStockFileNames) {
  const DataTree t = tree();
  EXPECT_EQ(t.dayFile(0x600000), r("day/sh600000.day"));
  EXPECT_EQ(t.dayFile(0x1000001), r("day/sz000001.day"));
  EXPECT_EQ(t.dayFile(0x2000001), r("day/sh000001.day"));  // SB shares the "sh" prefix
  EXPECT_EQ(t.dayFile(0x1A0001), r("day/sh1A0001.day"));
  EXPECT_EQ(t.min5File(0x600000), r("min5/6291456.mn5"));
  EXPECT_EQ(t.min5File(0x1000001), r("min5/16777217.mn5"));
  EXPECT_EQ(t.min5File(0x000001), r("min5/1.mn5"));
  EXPECT_EQ(t.tickFile(0x1000001), r("fenbi/16777217.fbl"));
  EXPECT_EQ(t.f10File(0x600000), r("f10/6291456.f10"));
  EXPECT_EQ(t.diagFile(0x600000), r("Diag/6291456.dia"));
  // A user's folder is named by the bytes of the name, so that no name leaves the root.
  EXPECT_EQ(t.drawingFile("张", 0x600000), r("drawings/e5bca0/6291456.drw"));
  // The dots and the slash are encoded too ("2e2e2f78"), so the path stays under drawings.
  EXPECT_EQ(t.drawingFile("../x", 0x600000), r("drawings/2e2e2f78/6291456.drw"));
}

TEST_F(DataTreeTest, MarketWideFiles) {
  const DataTree t = tree();
  // root() drops the trailing slash it was built with.
  EXPECT_EQ(t.root(), root_.string() + "/hqdata");
  EXPECT_EQ(t.codeListPath(), r("codelist.dat"));
  EXPECT_EQ(t.quoteTablePath(), r("reportprice.dat"));
  EXPECT_EQ(t.financePath(), r("finance.fin"));
  EXPECT_EQ(t.blocksPath(), r("groups.blk"));
  EXPECT_EQ(t.exRightsPath(), r("pwr.dat"));
  EXPECT_EQ(t.indexStatusPath(), r("indexstatus.dat"));
  EXPECT_EQ(t.userStocksPath(), r("usrstock.dat"));
  EXPECT_EQ(t.formulaPath(), r("formula.dat"));
  EXPECT_EQ(t.shownFormulaPath(), r("showformula.dat"));
  EXPECT_EQ(t.paneLayoutPath(), r("techwin.conf"));
}

TEST_F(DataTreeTest, TheClientTreeIsTheDefaultRootUntilAnotherIsChosen) {
  EXPECT_EQ(defaultDataRoot(""), "hqdata");
  // Before any choice is made, the client tree matches one built from defaultDataRoot() with no
  // argument.
  EXPECT_EQ(clientDataTree(), DataTree(defaultDataRoot()));
  setClientDataRoot(root_.string() + "/hqdata//");
  // A root with a doubled trailing slash compares equal to the single-slash tree.
  EXPECT_EQ(clientDataTree(), tree());
  setClientDataRoot("");
  // An empty root brings back the default tree.
  EXPECT_EQ(clientDataTree(), DataTree(defaultDataRoot()));
}

TEST_F(DataTreeTest, EnsureCreatesTheDirectoriesButNotDiag) {
  fs::create_directories(root_);
  ASSERT_TRUE(tree().ensureDirectories());
  for (const char* dir : {"", "day", "f10", "fenbi", "min5", "Xdr"}) EXPECT_TRUE(fs::is_directory(r(dir))) << dir;
  EXPECT_FALSE(fs::exists(r("Diag")));
  // Running again with everything present is harmless; a lost Xdr comes back.
  fs::remove(r("Xdr"));
  // A second call over an existing tree still succeeds and rebuilds the removed Xdr.
  ASSERT_TRUE(tree().ensureDirectories());
  EXPECT_TRUE(fs::is_directory(r("Xdr")));
}

TEST_F(DataTreeTest, SkinDirectoryFallsBackToTheParent) {
  std::string program = root_.string() + "/bin/";
  fs::create_directories(program);
  fs::create_directories(root_ / "Skin/Default");
  EXPECT_EQ(findSkinDirectory(program), root_.string() + "/Skin/Default");
  fs::create_directories(program + "Skin/Default");
  EXPECT_EQ(findSkinDirectory(program), program + "Skin/Default");
  EXPECT_EQ(findSkinDirectory("/"), "/Skin/Default");  // a root is its own parent
}

}  // namespace
}  // namespace ostrel
