#include "qt/QtCanvasCache.h"

#include <QTextLayout>
#include <algorithm>

#include "qt/FontTable.h"

namespace ostrel {
namespace {

// Enough for every label of a few charts; a paint rarely shows more distinct texts.
constexpr std::size_t kTextCapacity = 1024;
// Strips start this long so that the lines of a full-HD chart need one strip per colour.
constexpr int kMinStripLength = 2048;
// Strips of more colours than this are dropped all together and made again as needed.
constexpr std::size_t kStripCapacity = 16;

void appendBytes(std::string& out, const void* data, std::size_t size) {
  out.append(static_cast<const char*>(data), size);
}

}  // namespace

const QtCanvasCache::CachedFont& QtCanvasCache::font(const Font& font) {
  for (const CachedFont& cached : fonts_) {
    if (cached.font == font) return cached;
  }
  QFont qfont = qtFont(font);
  return fonts_.emplace_back(CachedFont{font, qfont, QFontMetrics(qfont)});
}

const QtCanvasCache::TextLayout& QtCanvasCache::layout(std::string_view text, const Font& font) {
  keyBuffer_.clear();
  appendBytes(keyBuffer_, &font.face, sizeof font.face);
  appendBytes(keyBuffer_, &font.height, sizeof font.height);
  appendBytes(keyBuffer_, &font.weight, sizeof font.weight);
  keyBuffer_.append(text);
  if (auto found = textIndex_.find(keyBuffer_); found != textIndex_.end()) {
    texts_.splice(texts_.begin(), texts_, found->second);
    return found->second->layout;
  }
  if (texts_.size() >= kTextCapacity) {
    textIndex_.erase(texts_.back().key);
    texts_.pop_back();
  }

  const CachedFont& cached = this->font(font);
  QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  TextEntry& entry = texts_.emplace_front();
  entry.key = keyBuffer_;
  entry.layout.size = {cached.metrics.horizontalAdvance(string), cached.metrics.height()};
  // Shaped as QPainter::drawText shapes one line; the glyphs sit on the baseline at the
  // font's ascent below the top, where drawText puts them.
  QTextLayout shaped(string, cached.qfont);
  shaped.beginLayout();
  QTextLine line = shaped.createLine();
  shaped.endLayout();
  entry.layout.glyphs = shaped.glyphRuns();
  entry.layout.origin = QPointF(0, cached.metrics.ascent() - (line.isValid() ? line.ascent() : 0));
  textIndex_.emplace(entry.key, texts_.begin());
  return entry.layout;
}

const QImage& QtCanvasCache::dottedStrip(Color color, bool horizontal, int length) {
  auto found = std::find_if(strips_.begin(), strips_.end(), [&](const DottedStrip& strip) {
    return strip.color == color && strip.horizontal == horizontal;
  });
  if (found == strips_.end()) {
    if (strips_.size() >= kStripCapacity) strips_.clear();
    found = strips_.insert(strips_.end(), DottedStrip{color, horizontal, {}});
  }
  QImage& image = found->image;
  int have = horizontal ? image.width() : image.height();
  if (image.isNull() || have < length) {
    int size = std::max(length, kMinStripLength);
    image = QImage(horizontal ? size : 1, horizontal ? 1 : size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QRgb lit = qRgb(color.r, color.g, color.b);
    for (int i = 0; i < size; i += 2) image.setPixel(horizontal ? i : 0, horizontal ? 0 : i, lit);
  }
  return image;
}

}  // namespace ostrel
