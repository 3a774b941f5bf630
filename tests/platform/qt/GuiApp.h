#pragma once
// Fonts need a GUI application object; tests run it headless unless told otherwise.
#include <QGuiApplication>
#include <cstdlib>

namespace ostrel {

inline void ensureGuiApp() {
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

}  // namespace ostrel
