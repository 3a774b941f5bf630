#pragma once
// Skin image files to Images and back: PNG, JPG and BMP, chosen by the file extension.
#include <QImage>
#include <optional>
#include <string>

#include "gfx/Image.h"

namespace ostrel {

// The image of a ".png", ".jpg" or ".bmp" file (any case); nothing for another extension
// or a file that is missing or does not decode.
std::optional<Image> loadImageFile(const std::string& path);

Image imageFromQImage(const QImage& source);
QImage qImageFromImage(const Image& image);

}  // namespace ostrel
