/*
 * Turns Qt key codes and mouse events into the chart input types, and gives the tab rows under the
 * charts their flat look.
 */
#include "app/ChartEvents.h"

#include <QMouseEvent>
#include <QTabBar>

namespace ostrel {

ChartKey chartKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left: return ChartKey::Left;
    case Qt::Key_Right: return ChartKey::Right;
    case Qt::Key_Home: return ChartKey::Home;
    case Qt::Key_End: return ChartKey::End;
    case Qt::Key_Up: return ChartKey::Up;
    case Qt::Key_Down: return ChartKey::Down;
    case Qt::Key_PageUp: return ChartKey::PageUp;
    case Qt::Key_PageDown: return ChartKey::PageDown;
    case Qt::Key_Backspace: return ChartKey::Backspace;
    case Qt::Key_F8: return ChartKey::F8;
    case Qt::Key_Escape: return ChartKey::Escape;
    // Any other key, letters included, maps to Other.
    default: return ChartKey::Other;
  }
}

KeyModifiers modifiersOf(Qt::KeyboardModifiers modifiers) {
  // The order is Shift first, then Ctrl.
  return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier)};
}

MouseInput mouseInputOf(const QMouseEvent* event) {
  // The floating-point position is rounded to whole widget pixels.
  const QPoint p = event->position().toPoint();
  return {{p.x(), p.y()}, modifiersOf(event->modifiers())};
}

void styleChartTabBar(QTabBar* bar) {
  bar->setStyleSheet(
      "QTabBar { background: rgb(0,0,0); }"
      "QTabBar::tab { background: rgb(150,150,150); color: rgb(0,0,0); height: 16px; padding: 0 6px; }"
      "QTabBar::tab:selected { background: rgb(128,0,0); color: rgb(128,255,255); }");
  // Without a base line, and with tabs only as wide as their text, the row stays flat and
  // left-aligned on black.
  bar->setDrawBase(false);
  bar->setExpanding(false);
}

}  // namespace ostrel
