// The program's icon: built into the program at every size of the icon theme, and shown by
// every top-level window, the main frame and its dialogs as well as the login's.
#include <QMessageBox>

#include "ClientTest.h"
#include "app/AppIcon.h"
#include "app/ProxyDialog.h"
#include "app/ServiceDialog.h"

namespace ostrel {
namespace {

class AppIconTest : public ClientTest {};

TEST_F(AppIconTest, EveryTopLevelWindowShowsTheProgramIconAtEverySize) {
  const QList<QSize> sizes = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
  EXPECT_EQ(appIcon().availableSizes(), sizes);
  for (const QSize& size : sizes) EXPECT_EQ(appIcon().pixmap(size).size(), size);
  useAppIcon();
  EXPECT_EQ(QGuiApplication::desktopFileName(), "ostrel");

  ASSERT_TRUE(startUp(server_->port()));
  openWindow();
  StartupDialog startup({server_->port()});
  ProxyDialog proxy({});
  ServiceDialog service({}, {});
  QMessageBox box(QMessageBox::NoIcon, QString(), "text", QMessageBox::Ok);
  for (QWidget* window : std::initializer_list<QWidget*>{&startup, &proxy, &service, &box}) window->show();
  const QWidgetList windows = QApplication::topLevelWidgets();
  ASSERT_GE(windows.size(), 5);
  for (QWidget* window : windows) {
    EXPECT_EQ(window->windowIcon().availableSizes(), sizes) << window->metaObject()->className();
  }
}

}  // namespace
}  // namespace ostrel
