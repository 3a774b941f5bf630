// The settings dialog of the indicator tabs, on its own and opened from the "设置" tab of
// the K-line chart, whose tabs follow what the dialog saved.
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <unistd.h>

#include "support/QtTestApp.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "formula/ShownFormulas.h"
#include "market/ClientDataTree.h"
#include "app/IndicatorTabDialog.h"
#include "app/KLineWidget.h"
#include "views/common/ChartSettings.h"
#include "support/Utf16Document.h"

namespace ostrel {
namespace {

using testing::utf16Document;

class IndicatorTabDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApp();
    // The library knows only numbers 100, 101 and 120, in that order. Any other id in a shown list
    // has no formula behind it.
    ASSERT_TRUE(library_.reload(utf16Document(
        u"<tech><id>"
        u"<formula NO=\"100\" name=\"VOL\" showname=\"成交量\"><content val=\"V:VOL;\"/></formula>"
        u"<formula NO=\"101\" name=\"MACD\" showname=\"平滑异同平均\"><content val=\"M:C;\"/></formula>"
        u"<formula NO=\"120\" name=\"RSI\" showname=\"相对强弱\"><content val=\"R:C;\"/></formula>"
        u"</id></tech>")));
    // The directory name carries the process id so that runs in parallel get their own
    // directories. It is cleared first so that a file left by an earlier run cannot be read.
    dir_ = std::filesystem::temp_directory_path() / ("ostrel-tab-dialog-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "showformula.dat").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A missing button is reported with EXPECT, because ASSERT cannot return from a function that
  // returns a pointer. The caller then gets null.
  static QPushButton* buttonOf(QWidget& dialog, const char* id) {
    auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(id));
    EXPECT_NE(b, nullptr) << id;
    return b;
  }
  // Lists the texts of the shown-formula list "1005". If the list is missing, the result is empty.
  static QStringList shownTexts(QWidget& dialog) {
    QStringList out;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1005"));
    for (int i = 0; list && i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // Chooses a formula in the tree and moves it over with ">>".
  static void append(QWidget& dialog, int row) {
    auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("1006"));
    ASSERT_NE(tree, nullptr);
    tree->setCurrentItem(tree->topLevelItem(row));
    QTest::mouseClick(buttonOf(dialog, "1007"), Qt::LeftButton);
  }

  FormulaLibrary library_;
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(IndicatorTabDialogTest, MovesFormulasBetweenTheListsAndSavesOnlyOnRequest) {
  // The saved list holds 101 and the unknown 999. The unknown one is shown by its number.
  ASSERT_TRUE(writeShownFormulas({101, 999}, path_));
  IndicatorTabDialog dialog(library_, path_);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("常用指标设置-指标标签"));
  auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("1006"));
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("RSI"));
  EXPECT_EQ(shownTexts(dialog), (QStringList{"MACD", "999"}));

  // Moving RSI a second time leaves the list as it was, so the list holds no duplicates. Appended
  // formulas go to the end in the order they were moved.
  append(dialog, 2);
  append(dialog, 0);
  append(dialog, 2);  // already shown
  EXPECT_EQ(shownTexts(dialog), (QStringList{"MACD", "999", "RSI", "VOL"}));
  auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1005"));
  // "999" and "VOL" are selected, and "1008" removes both at once.
  list->item(1)->setSelected(true);
  list->item(3)->setSelected(true);
  QTest::mouseClick(buttonOf(dialog, "1008"), Qt::LeftButton);
  EXPECT_EQ(shownTexts(dialog), (QStringList{"MACD", "RSI"}));
  EXPECT_EQ(readShownFormulas(path_), (std::vector<std::uint32_t>{101, 999}));  // not saved yet

  // "1011" writes the current list as numbers, and only this writes the file.
  QTest::mouseClick(buttonOf(dialog, "1011"), Qt::LeftButton);
  EXPECT_EQ(dialog.lastNotice(), QString::fromUtf8("保存成功！"));
  EXPECT_EQ(readShownFormulas(path_), (std::vector<std::uint32_t>{101, 120}));

  // "1012" puts back the default ids 100 to 104 without saving. The library has no formula for 102
  // to 104, so they show as numbers.
  QTest::mouseClick(buttonOf(dialog, "1012"), Qt::LeftButton);
  EXPECT_EQ(shownTexts(dialog), (QStringList{"VOL", "MACD", "102", "103", "104"}));
}

TEST_F(IndicatorTabDialogTest, FailedSaveSaysSoAndCloseCloses) {
  // The file's directory does not exist, so the save fails. The dialog's notice must then say
  // something other than success.
  IndicatorTabDialog dialog(library_, (dir_ / "missing" / "showformula.dat").string());
  dialog.show();
  QTest::mouseClick(buttonOf(dialog, "1011"), Qt::LeftButton);
  EXPECT_NE(dialog.lastNotice(), QString::fromUtf8("保存成功！"));
  EXPECT_FALSE(dialog.lastNotice().isEmpty());
  // "1013" hides the dialog.
  QTest::mouseClick(buttonOf(dialog, "1013"), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(IndicatorTabDialogTest, SettingsTabOpensTheDialogAndTheTabsFollowTheSavedList) {
  // The client data goes to the temporary directory, and the shared chart settings are dropped so
  // that no state from an earlier test remains.
  setClientDataRoot(dir_.string());
  ChartSettings::destroy();
  FormulaEngine engine;
  KLineServices services;
  services.engine = &engine;
  services.library = &library_;
  services.paneConfigPath = (dir_ / "techwin.conf").string();
  KLineWidget chart(services);
  chart.resize(900, 500);
  chart.show();
  QTabBar* tabs = chart.findChildren<QTabBar*>().value(0);
  ASSERT_NE(tabs, nullptr);
  auto tabTexts = [&] {
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
    return out;
  };
  // No file: the default ids, of which the library knows 100 and 101.
  EXPECT_EQ(tabTexts(), (QStringList{QString::fromUtf8("设置"), "VOL", "MACD"}));

  bool opened = false;
  // A click on the "设置" tab runs the dialog modally, so the mouse click does not return until the
  // dialog closes. This timer fires inside that modal loop and drives the dialog: it appends RSI,
  // saves and closes.
  QTimer::singleShot(100, [&] {
    auto* dialog = dynamic_cast<IndicatorTabDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    opened = true;
    append(*dialog, 2);
    QTest::mouseClick(buttonOf(*dialog, "1011"), Qt::LeftButton);
    QTest::mouseClick(buttonOf(*dialog, "1013"), Qt::LeftButton);
  });
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  // `opened` stays false if no modal dialog was found, so the checks below would be of a chart
  // that never opened one.
  EXPECT_TRUE(opened);
  EXPECT_EQ(tabTexts(), (QStringList{QString::fromUtf8("设置"), "VOL", "MACD", "RSI"}));
  // The saved file holds the defaults plus 120. The tabs show only the known formulas, so RSI
  // becomes the new last tab.
  EXPECT_EQ(readShownFormulas(clientDataTree().shownFormulaPath()),
            (std::vector<std::uint32_t>{100, 101, 102, 103, 104, 120}));
  ChartSettings::destroy();
}

}  // namespace
}  // namespace ostrel
