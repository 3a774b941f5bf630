#pragma once
// The timing of the message pop-up window: a 50 ms timer that counts ticks, slides the
// window up by 20 pixels per tick until it reaches its target top and ends its life at the
// tick where lifetime < counter × 50 + 50.
namespace ostrel {

inline constexpr int kPopupTimerMilliseconds = 50;
inline constexpr int kPopupLifetimeMilliseconds = 30000;
inline constexpr int kPopupSlideStep = 20;

class PopupMotion {
 public:
  // Slide mode starts the window with its top at the work area's bottom and aims at the
  // bottom minus the window's height; otherwise the window stays at `top`.
  PopupMotion(bool slide, int top, int workAreaBottom, int windowHeight, int lifetime = kPopupLifetimeMilliseconds);

  // One timer tick; false when the window's life is over (it is then destroyed).
  bool tick();

  int top() const { return top_; }
  int targetTop() const { return targetTop_; }
  int counter() const { return counter_; }

 private:
  bool slide_;
  int top_;
  int targetTop_;
  int lifetime_;
  int counter_ = 0;
};

}  // namespace ostrel
