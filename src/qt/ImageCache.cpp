/*
 * Caches skin images by file name, loading each on first request and storing null for a failure;
 * create reads the folder set earlier through useSkinFolder, guarded by its own mutex. The folder
 * is copied when create runs, so a later useSkinFolder leaves caches already made unchanged.
 */
#include "qt/ImageCache.h"

#include "platform/Trace.h"
#include "qt/ImageFile.h"

namespace ostrel {

ImageCache::ImageCache(std::string directory) : directory_(std::move(directory)) {
  if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
  image(kIconStripImage);
}

namespace {
std::mutex skinFolderMutex;
std::string& skinFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

void ImageCache::useSkinFolder(std::string directory) {
  std::lock_guard lock(skinFolderMutex);
  skinFolder() = std::move(directory);
}

std::unique_ptr<ImageCache> ImageCache::create() {
  std::lock_guard lock(skinFolderMutex);
  return std::make_unique<ImageCache>(skinFolder());
}

std::shared_ptr<const Image> ImageCache::image(const std::string& name) {
  // The lock is held across the disk load, so concurrent first requests for one name load it only
  // once.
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
