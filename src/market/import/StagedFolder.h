#pragma once
// The files an import writes gather in a staging folder inside the data folder and take
// their places only when the whole import has succeeded. Each replaces its target by a
// rename, so a reader (a running server, a client) sees the old file or the new one,
// never a part, also when the import is killed; an import that stops short leaves the
// folder as it was. One import at a time writes into a folder.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace ostrel {

class StagedFolder {
 public:
  static constexpr const char* kStagingName = ".import-staging";

  explicit StagedFolder(std::string root);
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;
  // Discards whatever was not committed.
  ~StagedFolder();

  // Creates the folder when missing and locks it against other imports; removes the
  // staging folder of an import that was killed. False with the reason otherwise. With
  // waitForLock, waits for another writer's lock instead of failing.
  bool open(std::string& error, bool waitForLock = false);

  const std::string& root() const { return root_; }
  std::string targetPath(const std::string& relative) const;
  // Where a file's present content is: its staged version once there is one.
  std::string readPath(const std::string& relative) const;
  // Writes the new content of a file ("day/sh600000.day").
  bool write(const std::string& relative, const void* data, std::size_t size);
  // For a writer that writes the file itself: the staged path, holding a copy of the
  // file's present content (when it has any). Empty when the copy failed.
  std::string stageCopy(const std::string& relative);

  // Makes the staged files durable, then moves each into place in the order they were
  // first staged. False with the reason when one could not be moved (those moved before
  // it stay in place).
  bool commit(std::string& error);
  // Removes the staged files; the folder keeps its old content.
  void discard();

 private:
  std::string stagedPath(const std::string& relative) const;
  bool prepareDirectory(const std::string& relative);

  std::string root_;
  std::string staging_;
  int lockFd_ = -1;
  bool createdRoot_ = false;
  std::vector<std::string> order_;
  std::set<std::string> staged_;
  std::set<std::string> directories_;
};

}  // namespace ostrel
