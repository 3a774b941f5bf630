/*
 * Runs the scrolling news line. setItems stores the titles and measures them once with the
 * widget's font into starts_, widths_ and length_, puts the line's start at the right edge and
 * starts the timer. Each timeout moves offset_ left by one step. paintEvent and itemAt both place
 * title i at offset_ + starts_[i], so the hover cursor and the click find the same title that is
 * drawn.
 */
#include "app/NewsTicker.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "qt/FontTable.h"

namespace ostrel {
namespace {

constexpr int kFontHeight = 12;
const QColor kTextColour(0, 0, 160);
constexpr int kHeight = 20;

}  // namespace

NewsTicker::NewsTicker(QWidget* parent) : QWidget(parent) {
  setFont(qtFont(Font{FontFace::Song, kFontHeight}));
  // Mouse tracking makes mouseMoveEvent arrive without a pressed button, which the hand cursor
  // over linked titles needs.
  setMouseTracking(true);
  timer_.setInterval(kTickerStepMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] { advance(kTickerStepPixels); });
}

QSize NewsTicker::sizeHint() const { return {300, kHeight}; }

void NewsTicker::setItems(std::vector<NewsItem> items) {
  // Items equal to the current ones by title and link, in the same order, leave the line where it
  // is, so repeated identical news does not restart the scroll.
  bool same = items.size() == items_.size();
  for (std::size_t i = 0; same && i < items.size(); ++i) {
    same = items[i].title == items_[i].title && items[i].link == items_[i].link;
  }
  if (same) return;
  items_ = std::move(items);
  measure();
  // The line starts at the right edge, so it scrolls in from outside.
  offset_ = width();
  if (items_.empty()) timer_.stop();
  else timer_.start();
  update();
}

void NewsTicker::measure() {
  const QFontMetrics metrics(font());
  starts_.clear();
  widths_.clear();
  int x = 0;
  for (const NewsItem& item : items_) {
    const int w = metrics.horizontalAdvance(QString::fromStdString(item.title));
    starts_.push_back(x);
    widths_.push_back(w);
    // Two titles 100 and 60 pixels wide give starts 0 and 140 and a length of 240: the gap follows
    // every title, the last one included.
    x += w + kTickerGap;
  }
  length_ = x;
}

void NewsTicker::advance(int pixels) {
  if (items_.empty()) return;
  offset_ -= pixels;
  // The whole line has left on the left: it comes in again from the right.
  if (offset_ + length_ <= 0) offset_ = width();
  update();
}

int NewsTicker::itemAt(int x) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const int left = offset_ + starts_[i];
    // Half-open interval: the gap between two titles belongs to neither, so a point there gives
    // -1.
    if (x >= left && x < left + widths_[i]) return static_cast<int>(i);
  }
  return -1;
}

void NewsTicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(kTextColour);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const int left = offset_ + starts_[i];
    // Titles wholly outside the widget are not drawn.
    if (left > width() || left + widths_[i] < 0) continue;
    painter.drawText(QRect(left, 0, widths_[i], height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(items_[i].title));
  }
}

void NewsTicker::mouseMoveEvent(QMouseEvent* event) {
  const int at = itemAt(static_cast<int>(event->position().x()));
  if (at >= 0 && !items_[at].link.empty()) setCursor(Qt::PointingHandCursor);
  else unsetCursor();
}

void NewsTicker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int at = itemAt(static_cast<int>(event->position().x()));
  // A title without a link, or a ticker without a callback, ignores the click.
  if (at < 0 || items_[at].link.empty() || !onOpen_) return;
  onOpen_(items_[at].link);
}

}  // namespace ostrel
