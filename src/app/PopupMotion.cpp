/*
 * Counts 50 ms ticks, raising the top 20 pixels per tick in slide mode, and reports when the
 * window's life ends.
 */
#include "app/PopupMotion.h"

namespace ostrel {

PopupMotion::PopupMotion(bool slide, int top, int workAreaBottom, int windowHeight, int lifetime)
    : slide_(slide),
      top_(slide ? workAreaBottom : top),
      targetTop_(slide ? workAreaBottom - windowHeight : top),
      lifetime_(lifetime) {}

bool PopupMotion::tick() {
  ++counter_;
  // With 30000 ms, tick 600 gives 30050 and ends the life. A lifetime of 0 or less never ends it.
  if (lifetime_ > 0 && lifetime_ < counter_ * kPopupTimerMilliseconds + kPopupTimerMilliseconds) return false;
  if (slide_ && targetTop_ < top_) top_ -= kPopupSlideStep;
  return true;
}

}  // namespace ostrel
