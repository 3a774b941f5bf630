#pragma once
// One widget application for the whole test binary, offscreen unless the environment
// names another platform (Xvfb runs set QT_QPA_PLATFORM=xcb).
#include <QApplication>
#include <cstdlib>

namespace ostrel {

inline void ensureTestApp() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  static bool platformChosen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
  static QApplication app(argc, argv);
  (void)platformChosen;
}

}  // namespace ostrel
