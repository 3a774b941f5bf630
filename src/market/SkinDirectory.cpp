#include "market/SkinDirectory.h"

#include <unistd.h>

#include "market/DataPaths.h"
#include "platform/ProgramDirectory.h"

namespace ostrel {
namespace {

// The program directory without its trailing "/", cut after the last remaining "/"; a
// path of three characters or fewer is its own parent.
std::string parentDirectory(const std::string& programDir) {
  if (programDir.size() <= 3) return programDir;
  std::string trimmed = programDir.substr(0, programDir.size() - 1);
  return directoryOfPath(trimmed);
}

}  // namespace

std::string findSkinDirectory(const std::string& programDir) {
  std::string below = programDir + "Skin/" + kSkinName;
  if (access(below.c_str(), F_OK) == 0) return below;
  return parentDirectory(programDir) + "Skin/" + kSkinName;
}

SkinDirectory::SkinDirectory() : path_(findSkinDirectory(programDirectory())) { ensureDataDirectories(); }

}  // namespace ostrel
