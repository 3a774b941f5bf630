/*
 * Hands every caller the same palette, created on first use.
 */
#include "views/ChartPalette.h"

namespace ostrel {

ChartPalette& chartPalette() {
  static ChartPalette palette;
  return palette;
}

}  // namespace ostrel
