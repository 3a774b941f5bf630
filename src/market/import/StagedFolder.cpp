/*
 * Stages an import's files in a hidden folder inside the data folder, then renames them over their
 * targets. open creates the root if needed and locks it with flock on a directory descriptor that
 * stays open for the object's life. It then clears and remakes the staging folder. write and
 * stageCopy record each relative path once: order_ keeps the first-staged order and staged_ tells
 * readPath which copy is current. commit syncs the staging file system, renames in that order and
 * syncs every touched directory. discard, which the destructor also runs, removes the staging
 * folder and any root that open created, so open must come first.
 */
#include "market/import/StagedFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "market/DataFile.h"
#include "platform/AppFolders.h"

namespace ostrel {
namespace {

constexpr unsigned kDirectoryMode = 0755;
constexpr mode_t kFileMode = 0600;  // as the client writes its data files
// The folders a data folder has (as the client makes them at start).
constexpr const char* kDataSubfolders[] = {"day", "f10", "fenbi", "min5", "Xdr"};

// Loops because write may take fewer bytes than asked. EINTR retries, while an error or a
// zero-byte write stops the loop and the size check reports the failure. O_TRUNC means a file
// staged again is replaced whole.
bool writeNewFile(const std::string& path, const void* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (fd < 0) return false;
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // The result of close counts too, since a late write error may only show there.
  return ::close(fd) == 0 && done == size;
}

// Best effort: a directory that cannot be opened is skipped and the fsync result is ignored.
// Syncing a directory makes the renames inside it durable.
void syncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// "day/sh600000.day" gives "day"; a name without a slash gives "", which callers take as the root
// itself.
std::string parentOf(const std::string& relative) {
  const auto slash = relative.find_last_of('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

}  // namespace

StagedFolder::StagedFolder(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  staging_ = root_ + "/" + kStagingName;
}

StagedFolder::~StagedFolder() {
  discard();
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool StagedFolder::open(std::string& error, bool waitForLock) {
  std::error_code ignored;
  // Checked before anything is created, so discard can remove a root that only this import made.
  createdRoot_ = !std::filesystem::exists(root_, ignored);
  if (!makeDirectories(root_, kDirectoryMode)) {
    error = "cannot create the folder " + root_;
    return false;
  }
  lockFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lockFd_ < 0) {
    error = "cannot open the folder " + root_ + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(lockFd_, waitForLock ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    error = "another import is writing into " + root_;
    return false;
  }
  // Done only once the lock is held, so a leftover staging folder belongs to a killed import and
  // not to a running one.
  std::filesystem::remove_all(staging_, ignored);
  if (::mkdir(staging_.c_str(), kDirectoryMode) != 0) {
    error = "cannot write into " + root_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string StagedFolder::targetPath(const std::string& relative) const { return root_ + "/" + relative; }
std::string StagedFolder::stagedPath(const std::string& relative) const { return staging_ + "/" + relative; }

std::string StagedFolder::readPath(const std::string& relative) const {
  return staged_.count(relative) ? stagedPath(relative) : targetPath(relative);
}

bool StagedFolder::prepareDirectory(const std::string& relative) {
  const std::string parent = parentOf(relative);
  // directories_ remembers parents already made, so each is created once per import. Files at the
  // top level need no parent.
  if (parent.empty() || directories_.count(parent)) return true;
  if (!makeDirectories(stagedPath(parent), kDirectoryMode)) return false;
  directories_.insert(parent);
  return true;
}

bool StagedFolder::write(const std::string& relative, const void* data, std::size_t size) {
  if (!prepareDirectory(relative) || !writeNewFile(stagedPath(relative), data, size)) return false;
  // Writing a path again keeps its first place in order_.
  if (staged_.insert(relative).second) order_.push_back(relative);
  return true;
}

std::string StagedFolder::stageCopy(const std::string& relative) {
  if (!staged_.count(relative)) {
    if (!prepareDirectory(relative)) return {};
    // When readWholeFile yields nothing, no copy is written but the path is still recorded. commit
    // then skips it unless the writer creates the file.
    if (auto present = readWholeFile(targetPath(relative))) {
      if (!writeNewFile(stagedPath(relative), present->data(), present->size())) return {};
    }
    staged_.insert(relative);
    order_.push_back(relative);
  }
  return stagedPath(relative);
}

bool StagedFolder::commit(std::string& error) {
  const int fd = ::open(staging_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // syncfs flushes the whole file system that holds the staging folder, so every staged file is
  // durable before any rename makes it visible.
  const bool synced = fd >= 0 && ::syncfs(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) {
    error = "cannot make the new files durable in " + staging_;
    return false;
  }
  // Failures are ignored here; a missing target folder shows up as a rename error below.
  for (const char* folder : kDataSubfolders) makeDirectories(targetPath(folder), kDirectoryMode);
  // The root is synced in every case, because top-level files are renamed into it.
  std::set<std::string> touched{root_};
  for (const std::string& relative : order_) {
    // A writer that staged nothing (an empty copy of an absent file) leaves no file.
    if (::access(stagedPath(relative).c_str(), F_OK) != 0) continue;
    // Staging inside the root keeps both paths on one file system, where rename replaces the
    // target in one step.
    if (::rename(stagedPath(relative).c_str(), targetPath(relative).c_str()) != 0) {
      error = "cannot move the new " + relative + " into " + root_ + ": " + std::strerror(errno);
      return false;
    }
    const std::string parent = parentOf(relative);
    touched.insert(parent.empty() ? root_ : targetPath(parent));
  }
  for (const std::string& directory : touched) syncDirectory(directory);
  order_.clear();
  staged_.clear();
  // The root now holds committed files, so a later discard must not remove it.
  createdRoot_ = false;
  std::error_code ignored;
  std::filesystem::remove_all(staging_, ignored);
  return true;
}

void StagedFolder::discard() {
  order_.clear();
  staged_.clear();
  directories_.clear();
  // Without a lock descriptor this object never locked the folder, so the staging folder may
  // belong to another import and is left alone.
  if (lockFd_ < 0) return;
  std::error_code ignored;
  std::filesystem::remove_all(staging_, ignored);
  if (createdRoot_) {
    std::filesystem::remove(root_, ignored);  // only when still empty
    createdRoot_ = false;
  }
}

}  // namespace ostrel
