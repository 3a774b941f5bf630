// The start-up window over a quote server on loopback: a cancel while a step is under
// way, and the question asked after a failed start-up with both of its answers.
#include "app/StartupDialog.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "ClientTest.h"
#include "net/RequestCodes.h"
#include "support/LoopbackServer.h"

namespace ostrel {
namespace {

using StartupDialogTest = ClientTest;

// Answers every message box that appears with the next answer of the list, noting its
// title and text.
class PromptAnswerer {
 public:
  explicit PromptAnswerer(std::vector<QMessageBox::StandardButton> answers) : answers_(std::move(answers)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answerShownBox(); });
    timer_.start();
  }
  QStringList titles, texts;

 private:
  void answerShownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      // Marked on the box itself: a later box may reuse an earlier one's address.
      if (!box || !box->isVisible() || box->property(kAnswered).toBool()) continue;
      box->setProperty(kAnswered, true);
      titles << box->windowTitle();
      texts << box->text();
      const auto answer = answers_.empty() ? QMessageBox::Yes : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      if (QAbstractButton* button = box->button(answer)) button->click();
    }
  }
  static constexpr const char* kAnswered = "answeredByTest";
  std::vector<QMessageBox::StandardButton> answers_;
  QTimer timer_;
};

TEST_F(StartupDialogTest, EscDuringTheFinanceStepEndsTheWindowAsCancelledBeforeTheNextStep) {
  // The finance download takes a while, long enough to press Esc while it runs.
  server_->setRawHandler(REQ_FINANCE, testing::misbehave::announceAndStall(1024, std::chrono::milliseconds(400)));
  StartupDialog dialog({server_->port()});
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (dialog.progress() == 60) {
      watch.stop();
      QTest::keyClick(&dialog, Qt::Key_Escape);
    }
  });
  watch.start();
  dialog.begin();
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_TRUE(dialog.cancelRequested());
  EXPECT_FALSE(dialog.succeeded());
  QApplication::processEvents();
  EXPECT_EQ(dialog.progress(), 60);
  EXPECT_EQ(dialog.longText(), QString::fromUtf8("加载财务数据...."));
}

TEST_F(StartupDialogTest, AFailedStartUpAsksWhetherToQuitAndNoTriesAgainFromThePortProbe) {
  // A server without a code list: the sequence fails at 40 % every time.
  testing::LoopbackServer empty;
  PromptAnswerer answerer({QMessageBox::No, QMessageBox::Yes});
  EXPECT_EQ(runStartup({empty.port()}, startup_), StartupOutcome::Quit);
  EXPECT_EQ(startup_, nullptr);
  ASSERT_EQ(answerer.texts.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(answerer.titles[i], QString::fromUtf8("提示"));
    EXPECT_EQ(answerer.texts[i], QString::fromUtf8("下载或加载数据失败，是否退出程序"));
  }
  // Each round probes the port and asks for the code list: two connections a round.
  EXPECT_EQ(empty.server().acceptedConnections(), 4u);
}

TEST_F(StartupDialogTest, AStartUpThatSucceedsAsksNothing) {
  PromptAnswerer answerer({});
  EXPECT_EQ(runStartup({server_->port()}, startup_), StartupOutcome::Ready);
  EXPECT_NE(startup_, nullptr);
  EXPECT_TRUE(answerer.texts.isEmpty());
}

}  // namespace
}  // namespace ostrel
