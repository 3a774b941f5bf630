#pragma once
// What the raster canvas keeps from one paint to the next: the Qt fonts with their
// metrics, the laid-out glyphs of recently drawn texts, and dotted strips. A canvas lives
// for one paint; whoever paints repeatedly (a widget) keeps one cache and hands it to each
// canvas. Use it on one thread.
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfx/Color.h"
#include "gfx/Font.h"
#include "gfx/Geometry.h"

namespace ostrel {

class QtCanvasCache {
 public:
  struct CachedFont {
    Font font;
    QFont qfont;
    QFontMetrics metrics;
  };

  // One line of text shaped once: its advance and height as the font metrics give them,
  // and its glyphs placed relative to the text's top-left corner.
  struct TextLayout {
    Size size;
    QList<QGlyphRun> glyphs;
    QPointF origin;  // where the glyph positions are relative to, from the top-left corner
  };

  const CachedFont& font(const Font& font);
  // The layout of one line of UTF-8 text; kept for the most recently used texts.
  const TextLayout& layout(std::string_view text, const Font& font);
  // A strip of alternating lit and transparent pixels in color, lit at index 0, at least
  // length pixels long: a row when horizontal, else a column.
  const QImage& dottedStrip(Color color, bool horizontal, int length);

 private:
  struct TextEntry {
    std::string key;
    TextLayout layout;
  };
  struct DottedStrip {
    Color color;
    bool horizontal = true;
    QImage image;
  };

  std::vector<CachedFont> fonts_;
  // Most recently used first; the index finds entries by font and text.
  std::list<TextEntry> texts_;
  std::unordered_map<std::string_view, std::list<TextEntry>::iterator> textIndex_;
  std::string keyBuffer_;
  std::vector<DottedStrip> strips_;
};

}  // namespace ostrel
