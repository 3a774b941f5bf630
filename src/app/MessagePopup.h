#pragma once
// The message pop-up window "消息弹出框": three word-wrapped texts (title, date,
// description) that slide up in the bottom-right corner of the work area, stay on top for
// 30 seconds and, when clicked, hand the message's link to the frame.
#include <QFont>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/PopupMotion.h"
#include "net/MessagePop.h"

namespace ostrel {

inline constexpr int kPopupWidth = 320;
inline constexpr int kPopupHeight = 240;
inline constexpr const char* kPopupTitle = "消息弹出框";
inline constexpr const char* kPopupBlankText = "        ";  // eight blanks for an empty text

class MessagePopup : public QWidget {
 public:
  struct Item {
    QString text;
    QFont font;
    QColor colour;
    QRect rect;  // measured in fill()
  };

  explicit MessagePopup(QWidget* parent = nullptr);

  // Click on an item: the window closes and the link goes to this callback.
  void setOnClick(std::function<void(const std::string& link)> onClick) { onClick_ = std::move(onClick); }

  // Fills the three items, measures them in the client width minus 4 and sizes the window
  // to the bottom of the last item + 23.
  void fill(const PopMessage& message);
  // Shows the window topmost: sliding up from the bottom-right corner of the work area, or
  // centred without slide mode. Starts the 50 ms timer with the counter at 0.
  void showMessage(bool slide = true);

  const std::array<Item, 3>& items() const { return items_; }
  const std::string& link() const { return link_; }
  const PopupMotion* motion() const { return motion_.get(); }
  // True over an item's rectangle (the hand cursor shows there).
  bool overItem(QPoint point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void onTimer();

  std::array<Item, 3> items_;
  std::string link_;
  QTimer timer_;
  std::unique_ptr<PopupMotion> motion_;
  std::function<void(const std::string&)> onClick_;
};

}  // namespace ostrel
