#pragma once
// Fonts need a GUI application object; tests run it headless unless told otherwise.
#include <QGuiApplication>
#include <cstdlib>

namespace ostrel {

inline void ensureGuiApp() {
  static int argc = 1;
  static char name[] = "qt_tests";
  static char* argv[] = {name, nullptr};
  static bool platformChosen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
  static QGuiApplication app(argc, argv);
  (void)platformChosen;
}

}  // namespace ostrel
