/*
 * A tool window that stays on top draws three word-wrapped texts, each with its own font and
 * colour, over a dark fill. fill sets the texts, measures them, stacks their rectangles from the
 * top and resizes the window to fit. showMessage places the window and starts the timer; each tick
 * moves it to PopupMotion's top until tick returns false, and then the window closes. A left click
 * over any item closes the window and passes the message's link to the click callback.
 */
#include "app/MessagePopup.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/ProgramIcon.h"
#include "market/MarketTime.h"
#include "qt/FontTable.h"

namespace ostrel {
namespace {

constexpr int kTitleFontHeight = 14;
constexpr int kTextFontHeight = 12;
constexpr int kMargin = 2;             // items start at (2, 2) and wrap in the width minus 4
constexpr int kBottomSpace = 23;       // below the last item
constexpr int kScreenRightGap = 2;
const QColor kTitleColour(255, 0, 0);
const QColor kDateColour(255, 255, 0);
const QColor kDescriptionColour(255, 255, 255);
// The texts are drawn on a transparent background over this dark fill, so the yellow and
// white texts stay readable.
const QColor kBackground(16, 40, 88);
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// An empty text becomes the blank text, so its item still measures one line high.
QString orBlanks(const std::string& text) {
  return text.empty() ? QString::fromLatin1(kPopupBlankText) : QString::fromStdString(text);
}

}  // namespace

MessagePopup::MessagePopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QString::fromUtf8(kPopupTitle));
  setWindowIcon(programIcon());
  // Closing deletes the widget, so anyone holding it needs a guarded pointer, as MainFrame's
  // QPointer is.
  setAttribute(Qt::WA_DeleteOnClose);
  // Tracking makes mouseMoveEvent fire without a pressed button, so the hand cursor follows the
  // pointer.
  setMouseTracking(true);
  resize(kPopupWidth, kPopupHeight);
  items_[0].font = qtFont(Font{FontFace::Song, kTitleFontHeight});
  items_[0].colour = kTitleColour;
  items_[1].font = qtFont(Font{FontFace::Song, kTextFontHeight});
  items_[1].colour = kDateColour;
  items_[2].font = qtFont(Font{FontFace::Song, kTextFontHeight});
  items_[2].colour = kDescriptionColour;
  timer_.setInterval(kPopupTimerMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { onTimer(); });
}

void MessagePopup::fill(const PopMessage& message) {
  items_[0].text = orBlanks(message.title);
  items_[1].text = orBlanks(formatTime(message.pubDate, "%Y-%m-%d"));
  items_[2].text = orBlanks(message.description);
  link_ = message.link;
  // Example: at the 320 width the texts wrap in 316.
  const int wrapWidth = width() - 2 * kMargin;
  int top = kMargin;
  for (Item& item : items_) {
    const QRect measured = QFontMetrics(item.font).boundingRect(QRect(kMargin, top, wrapWidth, 0), kTextFlags, item.text);
    item.rect = QRect(kMargin, top, wrapWidth, measured.height());
    // The next item starts just under this one: a title 16 high at top 2 ends at 17, so the date
    // starts at 18. The window then gets top + 23 as its height, with its width kept.
    top = item.rect.bottom() + 1;
  }
  resize(width(), top + kBottomSpace);
  update();
}

void MessagePopup::showMessage(bool slide) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen a 1024x768 area is assumed.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const QRect full = screen ? screen->geometry() : area;
  // Example of slide mode: a screen 1920 wide and a window 320 wide give x = 1598, which leaves
  // the 2 px gap at the right. Without slide the window is centred in the work area.
  const int x = slide ? full.width() - width() - kScreenRightGap : area.center().x() - width() / 2;
  const int top = area.center().y() - height() / 2;
  motion_ = std::make_unique<PopupMotion>(slide, top, area.bottom() + 1, height());
  move(x, motion_->top());
  show();
  raise();
  timer_.start();
}

bool MessagePopup::overItem(QPoint point) const {
  for (const Item& item : items_) {
    if (item.rect.contains(point)) return true;
  }
  return false;
}

void MessagePopup::onTimer() {
  // Ticks before the first showMessage do nothing.
  if (!motion_) return;
  if (!motion_->tick()) {
    timer_.stop();
    close();
    return;
  }
  if (y() != motion_->top()) move(x(), motion_->top());
}

void MessagePopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);  // widgets are double-buffered already
  painter.fillRect(rect(), kBackground);
  for (const Item& item : items_) {
    painter.setFont(item.font);
    painter.setPen(item.colour);
    painter.drawText(item.rect, kTextFlags, item.text);
  }
}

void MessagePopup::mouseMoveEvent(QMouseEvent* event) {
  if (overItem(event->position().toPoint())) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
}

void MessagePopup::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !overItem(event->position().toPoint())) return;
  // The link and the callback go into locals before the window hides and closes, so the callback
  // does not read members of a closing widget.
  const std::string link = link_;
  auto onClick = onClick_;
  timer_.stop();
  hide();
  close();
  if (onClick) onClick(link);
}

}  // namespace ostrel
