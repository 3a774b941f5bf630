/*
 * Decides where built-in data, user data and run.ini live, starting from the running executable's
 * directory. builtinDataDirectory looks for the skin folder beside the program, then one level up,
 * then in ../share/ostrel. When the last of these wins, the copy counts as installed:
 * defaultDataRoot and runIniPath then use the user's XDG folders, and executableIsWritable
 * refuses. userConfigDirectory creates its folder on every call, so asking where an installed
 * copy's run.ini goes also creates that folder.
 */
#include "platform/AppFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/ProgramDirectory.h"

namespace ostrel {
namespace {

constexpr const char* kInstalledDataFolder = "../share/ostrel";
constexpr unsigned kPrivateDirectoryMode = 0700;
constexpr std::size_t kRootLikeLength = 3;  // "/", "C:/" and the like are their own parent

bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Both write and search permission are needed to create entries inside a directory.
bool directoryIsWritable(const std::string& path) {
  return isDirectory(path) && access(path.c_str(), W_OK | X_OK) == 0;
}

std::string homeDirectory() {
  // Falls back to the password database only when HOME is unset or empty. An empty result makes
  // the XDG fallbacks start at the root, as in "/.config".
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no limit, hence the fixed 16384-byte buffer.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry {};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

// An XDG base folder: the variable when it holds an absolute path (relative values are
// ignored, as the XDG rules say), else the fallback below the home folder.
std::string xdgFolder(const char* variable, const char* belowHome) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') {
    // Trailing slashes are trimmed but a lone "/" is kept, so "/data//" becomes "/data".
    std::string path = value;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  return homeDirectory() + "/" + belowHome;
}

std::string withTrailingSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string installedDataDirectory(const std::string& programDir) {
  std::filesystem::path candidate = std::filesystem::path(programDir) / kInstalledDataFolder;
  // Example: "/opt/ostrel/bin/" gives "/opt/ostrel/bin/../share/ostrel", which is normalized and
  // returned as "/opt/ostrel/share/ostrel/". That form is what isInstalledLayout compares with
  // builtinDataDirectory's result.
  return withTrailingSlash(candidate.lexically_normal().string());
}

bool keepsDataBesideProgram(const std::string& programDir) {
  return !isInstalledLayout(programDir) && directoryIsWritable(programDir);
}

}  // namespace

std::string executablePath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string parentOfProgramDirectory(const std::string& programDir) {
  if (programDir.size() <= kRootLikeLength) return programDir;
  return directoryOfPath(programDir.substr(0, programDir.size() - 1));
}

std::string builtinDataDirectory(const std::string& programDir) {
  // The checks run in order, so a skin folder beside the program wins over an installed share
  // folder. The empty test keeps a relative "../share/ostrel/" from being tried when the program
  // directory is unknown.
  if (isDirectory(programDir + kBuiltinSkinFolder)) return programDir;
  const std::string parent = parentOfProgramDirectory(programDir);
  if (isDirectory(parent + kBuiltinSkinFolder)) return parent;
  if (!programDir.empty() && isDirectory(installedDataDirectory(programDir))) return installedDataDirectory(programDir);
  return parent;
}

std::string builtinDataDirectory() { return builtinDataDirectory(programDirectory()); }

bool isInstalledLayout(const std::string& programDir) {
  return !programDir.empty() && builtinDataDirectory(programDir) == installedDataDirectory(programDir);
}

std::string xdgDataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string xdgConfigHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string defaultDataRoot(const std::string& programDir) {
  if (programDir.empty() || keepsDataBesideProgram(programDir)) return programDir + kDataRootName;
  return xdgDataHome() + "/" + kAppFolderName + "/" + kDataRootName;
}

std::string defaultDataRoot() { return defaultDataRoot(programDirectory()); }

std::string runIniPath(const std::string& programDir) {
  if (programDir.empty() || keepsDataBesideProgram(programDir)) return programDir + kRunIniName;
  return userConfigDirectory() + "/" + kRunIniName;
}

std::string runIniPath() { return runIniPath(programDirectory()); }

std::string runIniPathForDataRoot(std::string dataRoot) {
  while (dataRoot.size() > 1 && dataRoot.back() == '/') dataRoot.pop_back();
  // This is an exact text match with the XDG data root once trailing slashes are gone. Any other
  // root, such as "/home/u/ostrel/hqdata/", gives "/home/u/ostrel/run.ini"; a root with no slash
  // gives plain "run.ini".
  if (dataRoot == xdgDataHome() + "/" + kAppFolderName + "/" + kDataRootName)
    return userConfigDirectory() + "/" + kRunIniName;
  const std::size_t slash = dataRoot.rfind('/');
  return (slash == std::string::npos ? std::string() : dataRoot.substr(0, slash + 1)) + kRunIniName;
}

std::string userConfigDirectory() {
  const std::string path = xdgConfigHome() + "/" + kAppFolderName;
  if (!makeDirectories(path, kPrivateDirectoryMode)) return path;
  // A folder made earlier with a wider mode still holds the secret key: narrow it.
  struct stat info {};
  // Only a folder owned by the effective user with some group or other bit set is changed; a
  // folder owned by anyone else is left alone.
  if (stat(path.c_str(), &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0)
    chmod(path.c_str(), kPrivateDirectoryMode);
  return path;
}

bool executableIsWritable() {
  const std::string programDir = programDirectory();
  const std::string executable = executablePath();
  if (programDir.empty() || executable.empty() || isInstalledLayout(programDir)) return false;
  return access(executable.c_str(), W_OK) == 0 && directoryIsWritable(programDir);
}

bool makeDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  // Make the parents first, from the top; each one is made with the same mode.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    // Starting the search at index 1 skips the root's own slash. For "/a/b/c" the loop makes "/a"
    // and "/a/b", and the line below makes "/a/b/c". EEXIST is tolerated, so a file standing in
    // the way is caught only by the final isDirectory test.
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  return isDirectory(path);
}

}  // namespace ostrel
