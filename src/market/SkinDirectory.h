#pragma once
// The path of the skin in use. Making the process-wide object also creates the data
// directories, before anything else touches them.
#include <string>

#include "platform/ProcessObjects.h"

namespace ostrel {

inline constexpr const char* kSkinName = "Default";

// "Skin/Default" in the built-in data folder of that program directory: beside the program,
// else below its parent, else in ../share/ostrel (see builtinDataDirectory).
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
