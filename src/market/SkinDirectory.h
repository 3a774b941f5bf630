#pragma once
// The path of the skin in use. Making the process-wide object also creates the data
// directories, before anything else touches them.
#include <string>

#include "platform/ProcessObjects.h"

namespace ostrel {

inline constexpr const char* kSkinName = "Default";

// programDir + "Skin/Default" when that exists, else the same below the parent of the
// program directory.
std::string findSkinDirectory(const std::string& programDir);

class SkinDirectory {
 public:
  static constexpr int kTeardownRank = teardown_rank::kSkinDirectory;
  SkinDirectory();
  const std::string& path() const { return path_; }
  static SkinDirectory* instance() { return ProcessObject<SkinDirectory>::instance(); }
  static void destroy() { ProcessObject<SkinDirectory>::destroy(); }

 private:
  std::string path_;
};

}  // namespace ostrel
