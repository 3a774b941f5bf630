/*
 * Resolves the skin folder below the built-in data directory and, when the process-wide object is
 * made, creates the client data directories.
 */
#include "market/SkinDirectory.h"

#include "market/ClientDataTree.h"
#include "platform/AppFolders.h"
#include "platform/ProgramDirectory.h"

namespace ostrel {

std::string findSkinDirectory(const std::string& programDir) {
  return builtinDataDirectory(programDir) + "Skin/" + kSkinName;
}

SkinDirectory::SkinDirectory() : path_(findSkinDirectory(programDirectory())) {
  clientDataTree().ensureDirectories();
}

}  // namespace ostrel
