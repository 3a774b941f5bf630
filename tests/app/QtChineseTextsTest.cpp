// The client's dialogs show Qt's standard buttons in Chinese.
#include "app/QtChineseTexts.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include "support/QtTestApp.h"

namespace ostrel {
namespace {

// Checks that Qt's Chinese translations, once installed, relabel the standard buttons of a button
// box and a message box.
TEST(QtChineseTextsTest, StandardButtonsSpeakChinese) {
  ensureTestApp();
  // Installation must succeed before any button is built.
  ASSERT_TRUE(installQtChineseTexts(*qApp)) << "qt6-translations-l10n is installed by scripts/setup";
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Mnemonic ampersands are removed so only the label text is compared.
  EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text().remove('&'), QString::fromUtf8("确定"));
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove('&'), QString::fromUtf8("取消"));
  QMessageBox box(QMessageBox::Question, {}, {}, QMessageBox::Yes | QMessageBox::No);
  // A prefix match leaves room for text after the character.
  EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")));
  EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8("否")));
}

}  // namespace
}  // namespace ostrel
