/*
 * Builds the window icon from one built-in PNG per size and names the desktop entry.
 */
#include "app/AppIcon.h"

#include <QApplication>

namespace ostrel {
namespace {

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

}  // namespace

QIcon appIcon() {
  QIcon icon;
  // Each file is registered at its own size, so Qt picks the closest one.
  for (int size : kIconSizes) icon.addFile(QStringLiteral(":/icons/%1x%1/ostrel.png").arg(size), QSize(size, size));
  return icon;
}

void useAppIcon() {
  QApplication::setWindowIcon(appIcon());
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

}  // namespace ostrel
