#pragma once
// Fonts and images need a GUI application object; the benchmarks run it headless unless
// the environment names a platform.
#include <QGuiApplication>
#include <cstdlib>

namespace ostrel {

inline void ensureBenchApp() {
  static int argc = 1;
  static char name[] = "ostrel_bench";
  static char* argv[] = {name, nullptr};
  static bool platformChosen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
  static QGuiApplication app(argc, argv);
  (void)platformChosen;
}

}  // namespace ostrel
