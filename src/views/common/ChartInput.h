#pragma once
// Plain input events as the views take them; the window layer translates its own.
#include "gfx/Geometry.h"

namespace ostrel {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
};

struct MouseInput {
  Point position;
  KeyModifiers modifiers;
};

enum class ChartKey { Left, Right, Home, End, Up, Down, PageUp, PageDown, Backspace, F8, Escape, Delete, Undo, Other };

enum class PointerShape { Arrow, ResizeVertical };

}  // namespace ostrel
