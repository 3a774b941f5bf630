#pragma once
// Where views get skin images by file name ("biaoji.png", "tech_close.png"). The raster
// side's ImageCache implements it; tests hand the views images built in memory.
#include <memory>
#include <string>

#include "gfx/Image.h"

namespace ostrel {

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // The image, or null when it cannot be had (the caller then draws nothing for it).
  virtual std::shared_ptr<const Image> image(const std::string& name) = 0;
};

}  // namespace ostrel
