#pragma once
// The one table from the faces the views name to the font families installed here.
#include <QFont>
#include <QStringList>

#include "gfx/Font.h"

namespace ostrel {

// Families tried in order for a face; the first installed one is used.
QStringList fontFamilies(FontFace face);
QFont qtFont(const Font& font);

}  // namespace ostrel
