#pragma once
// The scrolling news line of the main frame: the titles run from right to left, one after
// another, and start again when the last has left; a click on a title hands its link on.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "net/NewsFeed.h"

namespace ostrel {

inline constexpr int kTickerStepMilliseconds = 40;
inline constexpr int kTickerStepPixels = 1;
inline constexpr int kTickerGap = 40;  // pixels between two titles

class NewsTicker : public QWidget {
 public:
  explicit NewsTicker(QWidget* parent = nullptr);

  // Replaces the items; the line starts again at the right edge when they changed.
  void setItems(std::vector<NewsItem> items);
  const std::vector<NewsItem>& items() const { return items_; }
  void setOnOpen(std::function<void(const std::string& link)> onOpen) { onOpen_ = std::move(onOpen); }

  // The item drawn at x in the widget, or -1 for none.
  int itemAt(int x) const;
  // Moves the line by the given pixels (the timer's step); tests call it directly.
  void advance(int pixels);
  int offset() const { return offset_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Left edges of the titles relative to the line's start, and the line's whole length.
  void measure();

  std::vector<NewsItem> items_;
  std::vector<int> starts_;
  std::vector<int> widths_;
  int length_ = 0;
  int offset_ = 0;  // x of the line's start in the widget
  QTimer timer_;
  std::function<void(const std::string&)> onOpen_;
};

}  // namespace ostrel
