/*
 * Reads whole regular files under a size limit and replaces files atomically. Readers open the
 * file first and then check its type, owner and size with fstat, so the checks and the read
 * concern the same file. replaceFile writes a temporary file beside the target, syncs it, renames
 * it over the target, then syncs the directory.
 */
#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ProgramDirectory.h"

namespace ostrel {
namespace {

bool writeAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin forever.
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// The rename itself is only durable once the directory entry is on disk.
void syncDirectoryOf(const std::string& path) {
  const std::string directory = directoryOfPath(path);
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool ownRegular(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }

// Takes ownership of fd and closes it on every path. The size limit is checked before allocating,
// and only st_size bytes are read.
std::optional<std::vector<std::uint8_t>> readOpened(int fd, std::size_t limit, bool ownOnly) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (ownOnly && !ownRegular(st)) ||
      static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = false;  // the file shrank or could not be read: never hand out a partial body
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace

// O_NONBLOCK: opening a FIFO would otherwise wait for a writer; it is refused right after.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  return readOpened(fd, limit, false);
}

bool isOwnRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && ownRegular(st);
}

std::optional<std::vector<std::uint8_t>> readOwnFileBytes(const std::string& path, std::size_t limit) {
  // O_NOFOLLOW makes the open fail when the last component of the path is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  return readOpened(fd, limit, true);
}

bool replaceFile(const std::string& path, const void* data, std::size_t size, mode_t mode) {
  // The temporary name is in the target's directory, so the rename stays within one filesystem and
  // replaces the target in one step.
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Writing, setting the mode and fsync all happen before the rename, so the target is either the
  // old file or the complete new one. The temporary file is removed on any failure.
  bool ok = writeAll(fd, static_cast<const std::uint8_t*>(data), size) && ::fchmod(fd, mode & 07777) == 0 &&
            ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  syncDirectoryOf(path);
  return true;
}

}  // namespace ostrel
