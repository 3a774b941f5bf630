#pragma once
// The program's icon, drawn at the sizes of the desktop's icon theme and built into the
// program, so a copy run from the build tree or an unpacked folder shows it as well.
#include <QIcon>

namespace ostrel {

// The desktop entry the windows belong to (ostrel.desktop).
inline constexpr const char* kDesktopFileName = "ostrel";

QIcon appIcon();

// Makes the icon the application's window icon, which every top-level window without an
// icon of its own shows, and names the desktop entry for the window system.
void useAppIcon();

}  // namespace ostrel
