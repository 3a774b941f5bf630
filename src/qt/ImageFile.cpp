/*
 * Loads PNG, JPG and BMP files into Images and converts between Image and QImage, both held as
 * premultiplied ARGB32.
 */
#include "qt/ImageFile.h"

#include <strings.h>

#include <cstring>

namespace ostrel {
namespace {

// The decoder format for the file's extension, or null when the extension is not one of ours.
const char* formatForPath(const std::string& path) {
  static constexpr struct {
    const char* extension;
    const char* format;
  } kFormats[] = {{".png", "PNG"}, {".jpg", "JPG"}, {".bmp", "BMP"}};
  for (const auto& row : kFormats) {
    size_t length = std::strlen(row.extension);
    // Case-insensitive suffix match: "Icon.PNG" gives "PNG", while "photo.jpeg" gives null and is
    // not loaded.
    if (path.size() >= length && strcasecmp(path.c_str() + path.size() - length, row.extension) == 0) return row.format;
  }
  return nullptr;
}

}  // namespace

std::optional<Image> loadImageFile(const std::string& path) {
  const char* format = formatForPath(path);
  if (!format) return std::nullopt;
  QImage loaded;
  // The format named by the extension is passed to Qt, so the decoder follows the extension rather
  // than the file's content.
  if (!loaded.load(QString::fromStdString(path), format)) return std::nullopt;
  return imageFromQImage(loaded);
}

Image imageFromQImage(const QImage& source) {
  QImage converted = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Image image(converted.width(), converted.height());
  for (int y = 0; y < converted.height(); ++y) {
    // Copied row by row because the QImage keeps its own stride; each Image row is width pixels of
    // four bytes.
    std::memcpy(image.data() + static_cast<size_t>(y) * image.width(), converted.constScanLine(y),
                static_cast<size_t>(image.width()) * 4);
  }
  return image;
}

QImage qImageFromImage(const Image& image) {
  QImage wrapped(reinterpret_cast<const uchar*>(image.data()), image.width(), image.height(), image.width() * 4,
                 QImage::Format_ARGB32_Premultiplied);
  // The wrapper borrows image's pixels; copy() yields a QImage that owns its data and may outlive
  // image.
  return wrapped.copy();
}

}  // namespace ostrel
