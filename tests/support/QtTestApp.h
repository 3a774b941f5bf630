#pragma once
// One widget application for the whole test binary, offscreen unless the environment
// names another platform (Xvfb runs set QT_QPA_PLATFORM=xcb). Fonts, images and windows
// all need it. It is deleted when the
// tests end, before the exit handlers tear down what Qt's test input devices hang on.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace ostrel {

inline void ensureTestApp() {
  static int argc = 1;
  static char name[] = "ostrel_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* made = new QApplication(argc, argv);
    struct Teardown : ::testing::Environment {
      explicit Teardown(QApplication* a) : app(a) {}
      void TearDown() override { delete app; }
      QApplication* app;
    };
    ::testing::AddGlobalTestEnvironment(new Teardown(made));
    return made;
  }();
  (void)app;
}

}  // namespace ostrel
