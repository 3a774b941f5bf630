#pragma once
// The program's icon (packaging/ostrel.svg drawn at 64 pixels), built into the program.
#include <QIcon>

namespace ostrel {

inline QIcon programIcon() { return QIcon(QStringLiteral(":/ostrel.png")); }

}  // namespace ostrel
