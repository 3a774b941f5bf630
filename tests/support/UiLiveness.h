#pragma once
// Stands for a user watching the window: a timer on the UI thread ticks every 50 ms and
// the longest time between two ticks is kept. A UI thread that waits on anything (the
// network, a lock) shows as a long gap.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace ostrel::testing {

class UiLiveness {
 public:
  static constexpr int kTickMs = 50;

  UiLiveness() {
    clock_.start();
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.restart());
      ++ticks_;
    });
    timer_.start();
  }
  qint64 longestGapMs() const { return std::max(longest_, clock_.elapsed()); }
  int ticks() const { return ticks_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
  int ticks_ = 0;
};

}  // namespace ostrel::testing
