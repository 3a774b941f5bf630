/*
 * Hands out one palette, built on first use and shared by all callers.
 */
#include "views/common/ChartPalette.h"

namespace ostrel {

const ChartPalette& chartPalette() {
  static const ChartPalette palette;
  return palette;
}

}  // namespace ostrel
