/*
 * Caches skin images by file name under one directory, loading each on first request and keeping a
 * null entry for a failed load; create takes the directory from the skin directory object, or none
 * when that object is absent.
 */
#include "platform/qt/ImageCache.h"

#include "market/SkinDirectory.h"
#include "platform/Trace.h"
#include "platform/qt/ImageFile.h"

namespace ostrel {

ImageCache::ImageCache(std::string directory) : directory_(std::move(directory)) {
  // e.g. "skins/blue" becomes "skins/blue/"; an empty directory stays empty, so names are used as
  // given.
  if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
  image(kIconStripImage);
}

std::unique_ptr<ImageCache> ImageCache::create() {
  SkinDirectory* skin = SkinDirectory::instance();
  return std::make_unique<ImageCache>(skin ? skin->path() : std::string());
}

std::shared_ptr<const Image> ImageCache::image(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto found = images_.find(name);
  if (found != images_.end()) return found->second;
  std::shared_ptr<const Image> loaded;
  if (std::optional<Image> file = loadImageFile(directory_ + name)) {
    loaded = std::make_shared<const Image>(std::move(*file));
  } else {
    trace("->ImageCache: cannot load " + directory_ + name + "\n");
  }
  images_.emplace(name, loaded);
  return loaded;
}

}  // namespace ostrel
