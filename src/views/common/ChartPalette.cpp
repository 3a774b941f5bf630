#include "views/common/ChartPalette.h"

namespace ostrel {

ChartPalette& chartPalette() {
  static ChartPalette palette;
  return palette;
}

}  // namespace ostrel
