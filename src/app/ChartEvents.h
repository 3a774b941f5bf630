#pragma once
// Qt's key and mouse events in the terms of the views' input controllers, and the flat
// look of the tab rows under the charts, shared by every widget that hosts a view.
#include <Qt>

#include "views/common/ChartInput.h"

class QMouseEvent;
class QTabBar;

namespace ostrel {

// The chart key of a Qt key code; ChartKey::Other for keys the charts do not take.
ChartKey chartKey(int qtKey);
KeyModifiers modifiersOf(Qt::KeyboardModifiers modifiers);
// The event's position in the widget and its Shift and Ctrl state.
MouseInput mouseInputOf(const QMouseEvent* event);
// Grey tabs on black, the selected one dark red with cyan text.
void styleChartTabBar(QTabBar* bar);

}  // namespace ostrel
