// The message pop-up: its timing (slide and 30 s life), the eight blanks of an empty text,
// the measured size, the hand cursor and the click that hands the link on.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "support/QtTestApp.h"
#include "app/MessagePopup.h"
#include "app/NewsTicker.h"

namespace ostrel {
namespace {

TEST(PopupMotionTest, SlidesUpTwentyPixelsPerTickAndEndsAtTheTickWhereTheLifetimeIsPassed) {
  PopupMotion motion(true, 0, 1000, 130);
  EXPECT_EQ(motion.top(), 1000);
  EXPECT_EQ(motion.targetTop(), 870);
  std::vector<int> tops;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(motion.tick());
    tops.push_back(motion.top());
  }
  // Moves while the target lies above: the last step may pass it by less than a step.
  EXPECT_EQ(tops, (std::vector<int>{980, 960, 940, 920, 900, 880, 860, 860}));
  int ticks = motion.counter();
  while (motion.tick()) ++ticks;
  // 30000 < counter * 50 + 50 first holds at counter 600 (30 s of 50 ms ticks).
  EXPECT_EQ(motion.counter(), 600);
  EXPECT_EQ(ticks, 599);

  PopupMotion centred(false, 300, 1000, 130);
  EXPECT_TRUE(centred.tick());
  EXPECT_EQ(centred.top(), 300);
}

TEST(MessagePopupTest, EmptyTextsShowEightBlanksAndTheWindowIsSizedByTheMeasuredItems) {
  ensureTestApp();
  MessagePopup popup;
  PopMessage message;
  message.title = "标题";
  message.pubDate = 1700050000;  // 2023-11-15 both in UTC and in Beijing
  message.link = "http://h/m?id=1&u=x";
  popup.fill(message);
  EXPECT_EQ(popup.width(), kPopupWidth);
  EXPECT_EQ(popup.items()[1].text, QString("2023-11-15"));
  EXPECT_EQ(popup.items()[2].text, QString(8, QChar(' ')));
  const int shortHeight = popup.height();
  EXPECT_EQ(shortHeight, popup.items()[2].rect.bottom() + 1 + 23);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(popup.items()[i].rect.top(), popup.items()[i - 1].rect.bottom() + 1);

  message.description = std::string(40, 'x') + " " + std::string(200, 'y') + " 这是一段很长的说明文字，会折成好几行。";
  popup.fill(message);
  EXPECT_GT(popup.items()[2].rect.height(), popup.items()[1].rect.height() * 2);  // word-wrapped
  EXPECT_GT(popup.height(), shortHeight);
  EXPECT_EQ(popup.items()[0].colour, QColor(255, 0, 0));
  EXPECT_EQ(popup.items()[1].colour, QColor(255, 255, 0));
  EXPECT_EQ(popup.items()[2].colour, QColor(255, 255, 255));
}

TEST(MessagePopupTest, SlidesFromTheBottomRightAndAClickOnAnItemClosesItAndHandsTheLinkOn) {
  ensureTestApp();
  QPointer<MessagePopup> popup = new MessagePopup;
  std::string opened;
  popup->setOnClick([&](const std::string& link) { opened = link; });
  PopMessage message;
  message.title = "点我";
  message.link = "http://h/m?id=4&u=x";
  popup->fill(message);
  popup->showMessage(true);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(popup->x(), QGuiApplication::primaryScreen()->geometry().width() - popup->width() - 2);
  EXPECT_EQ(popup->y(), area.bottom() + 1);
  EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup->y() < area.bottom() + 1; }, 10000));  // on its way up

  const QPoint onTitle = popup->items()[0].rect.center();
  QTest::mouseMove(popup, onTitle);
  EXPECT_EQ(popup->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(popup->width() - 1, popup->height() - 1));  // below the items
  EXPECT_TRUE(opened.empty());
  QTest::mouseClick(popup, Qt::LeftButton, {}, onTitle);
  EXPECT_EQ(opened, "http://h/m?id=4&u=x");
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, 10000));  // closed and deleted
}

TEST(NewsTickerTest, TitlesRunLeftAndAClickOpensTheLinkUnderTheMouse) {
  ensureTestApp();
  NewsTicker ticker;
  ticker.resize(400, 20);
  std::string opened;
  ticker.setOnOpen([&](const std::string& link) { opened = link; });
  ticker.setItems({{"第一条", "http://h/1"}, {"second", ""}});
  EXPECT_EQ(ticker.offset(), 400);  // starts at the right edge
  EXPECT_EQ(ticker.itemAt(5), -1);
  ticker.advance(398);
  EXPECT_EQ(ticker.itemAt(3), 0);
  QTest::mouseClick(&ticker, Qt::LeftButton, {}, QPoint(3, 10));
  EXPECT_EQ(opened, "http://h/1");
  // An item without a link opens nothing.
  opened.clear();
  while (ticker.itemAt(3) != 1) ticker.advance(1);
  QTest::mouseClick(&ticker, Qt::LeftButton, {}, QPoint(3, 10));
  EXPECT_TRUE(opened.empty());
  // After the whole line has left, it comes in again from the right.
  for (int i = 0; i < 2000 && ticker.offset() != 400; ++i) ticker.advance(1);
  EXPECT_EQ(ticker.offset(), 400);
  // The same items again do not restart the line.
  ticker.advance(10);
  ticker.setItems({{"第一条", "http://h/1"}, {"second", ""}});
  EXPECT_EQ(ticker.offset(), 390);
}

}  // namespace
}  // namespace ostrel
