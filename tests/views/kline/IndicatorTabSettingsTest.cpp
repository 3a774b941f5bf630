#include "views/kline/IndicatorTabSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formula/FormulaLibrary.h"
#include "formula/ShownFormulas.h"
#include "support/Utf16Document.h"

namespace ostrel {
namespace {

using testing::utf16Document;

class IndicatorTabSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.reload(utf16Document(
        u"<tech><id>"
        u"<formula NO=\"7\" name=\"MA\" showname=\"均线\" draw=\"1\"/>"
        u"<formula NO=\"100\" name=\"VOL\" showname=\"成交量\"/>"
        u"<formula NO=\"101\" name=\"MACD\" showname=\"平滑异同平均\"/>"
        u"<formula NO=\"102\" name=\"KDJ\" showname=\"随机指标\"/>"
        u"</id></tech>")));
    dir_ = std::filesystem::temp_directory_path() /
           ("ostrel-tabs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "showformula.dat").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::vector<int> ids(const std::vector<FormulaChoice>& tabs) {
    std::vector<int> out;
    for (const auto& t : tabs) out.push_back(t.id);
    return out;
  }

  FormulaLibrary library_;
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(IndicatorTabSettingsTest, ListsEveryFormulaAndTheShownIdsUnknownOnesIncluded) {
  ASSERT_TRUE(writeShownFormulas({102, 555, 7}, path_));
  IndicatorTabSettings settings(library_, path_);
  ASSERT_EQ(settings.formulas().size(), 4u);
  EXPECT_EQ(settings.formulas()[0].id, 7);
  EXPECT_EQ(settings.formulas()[0].name, u"MA");
  EXPECT_EQ(settings.formulas()[0].displayName, u"均线");
  EXPECT_EQ(settings.formulas()[3].name, u"KDJ");
  EXPECT_EQ(settings.shown(), (std::vector<std::uint32_t>{102, 555, 7}));
  EXPECT_EQ(settings.shownLabel(0), u"KDJ");
  EXPECT_EQ(settings.shownLabel(1), u"555");  // shown so that it can be removed
  EXPECT_EQ(settings.shownLabel(3), u"");
  // The tabs leave the unknown id out and keep the order.
  auto tabs = indicatorTabs(library_, settings.shown());
  EXPECT_EQ(ids(tabs), (std::vector<int>{102, 7}));
  EXPECT_EQ(tabs[1].name, u"MA");
  EXPECT_TRUE(indicatorTabs(library_, {0xFFFFFFFFu}).empty());
}

TEST_F(IndicatorTabSettingsTest, AppendRemoveAndSaveChangeTheTabsOnlyWhenSaved) {
  IndicatorTabSettings settings(library_, path_);  // no file: the default ids
  EXPECT_EQ(settings.shown(), kDefaultShownFormulas);
  EXPECT_TRUE(settings.append(0));    // MA, id 7
  EXPECT_FALSE(settings.append(0));   // already there
  EXPECT_FALSE(settings.append(1));   // VOL, id 100, is a default
  EXPECT_FALSE(settings.append(4));   // no such formula
  EXPECT_EQ(settings.shown(), (std::vector<std::uint32_t>{100, 101, 102, 103, 104, 7}));
  settings.remove({4, 0, 9, 4, 3});  // unsorted, repeated, out of range
  EXPECT_EQ(settings.shown(), (std::vector<std::uint32_t>{101, 102, 7}));
  // Nothing reaches the file, nor the tabs built from it, before saving.
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(ids(indicatorTabs(library_, readShownFormulas(path_))), (std::vector<int>{100, 101, 102}));
  ASSERT_TRUE(settings.save());
  EXPECT_EQ(std::filesystem::file_size(path_), 12u);
  EXPECT_EQ(ids(indicatorTabs(library_, readShownFormulas(path_))), (std::vector<int>{101, 102, 7}));
  // A new dialog starts from the saved list; restoring defaults and saving writes them.
  IndicatorTabSettings reopened(library_, path_);
  EXPECT_EQ(reopened.shown(), (std::vector<std::uint32_t>{101, 102, 7}));
  reopened.remove({0, 1, 2});
  ASSERT_TRUE(reopened.save());
  EXPECT_TRUE(readShownFormulas(path_).empty());  // an empty list stays empty, not the defaults
  reopened.restoreDefaults();
  ASSERT_TRUE(reopened.save());
  EXPECT_EQ(readShownFormulas(path_), kDefaultShownFormulas);
}

TEST_F(IndicatorTabSettingsTest, SaveIntoAMissingDirectoryFails) {
  IndicatorTabSettings settings(library_, (dir_ / "missing" / "showformula.dat").string());
  EXPECT_FALSE(settings.save());
}

}  // namespace
}  // namespace ostrel
