#pragma once
// The process-wide cache of skin images: loaded from the skin directory on first use, by
// file name, and kept until the process tears it down. A file that fails to load is
// remembered as missing, so a paint does not retry the disk on every frame.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ProcessObjects.h"
#include "gfx/ImageSource.h"

namespace ostrel {

inline constexpr const char* kIconStripImage = "biaoji.png";

class ImageCache : public ImageSource {
 public:
  static constexpr int kTeardownRank = teardown_rank::kImageCache;

  // Loads from directory; the icon strip is loaded at once.
  explicit ImageCache(std::string directory);
  // The process-wide cache reads the skin folder named here by whoever starts the program;
  // set it before the first instance(). Nothing below the market layer knows the skins.
  static void useSkinFolder(std::string directory);
  static std::unique_ptr<ImageCache> create();
  static ImageCache* instance() { return ProcessObject<ImageCache>::instance(); }
  static void destroy() { ProcessObject<ImageCache>::destroy(); }

  std::shared_ptr<const Image> image(const std::string& name) override;
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Image>> images_;  // null: failed to load
};

}  // namespace ostrel
