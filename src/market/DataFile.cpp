/*
 * Wraps a POSIX file descriptor with reads and writes that loop over partial transfers and retry
 * on EINTR. A replacing writer gets a mkostemp file named after the target; write failures and
 * discard set failed_, and close then either syncs and renames that file over the target or
 * unlinks it. readWholeFile and writeWholeFile open, transfer and close in one call.
 */
#include "market/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ostrel {

DataFile::~DataFile() { close(); }

bool DataFile::open(const std::string& path, int flags) {
  // No path is no file (a writer without one must not leave a temporary file here).
  if (isOpen() || path.empty()) return false;
  // The low two bits pick the access; the value 3 is rejected.
  int access = flags & 3;
  int mode = access == kRead ? O_RDONLY : access == kWrite ? O_WRONLY : O_RDWR;
  if (access == 3) return false;
  const bool create = (flags & kCreate) != 0;
  const bool keep = (flags & kKeepExisting) != 0;
  failed_ = false;

  if (create && !keep) {
    // Write the new content beside the target and rename it over the target at close.
    std::string pattern = path + ".XXXXXX";
    // mkostemp replaces the six X's with a unique suffix and opens the file read-write whatever
    // access was asked.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    fchmod(fd, 0600);
    fd_ = fd;
    tempPath_ = pattern;
    path_ = path;
    return true;
  }

  // With kKeepExisting, create only adds O_CREAT, so an existing target is opened in place without
  // truncation.
  if (create) mode |= O_CREAT;
  int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  return true;
}

long DataFile::read(void* buffer, std::size_t n) {
  if (!isOpen()) return -1;
  std::size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  // Reads repeat until n bytes arrive or the end of the file; a result below n means the end was
  // reached.
  while (done < n) {
    ssize_t got = ::read(fd_, p + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

long DataFile::write(const void* buffer, std::size_t n) {
  if (!isOpen()) return -1;
  std::size_t done = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (done < n) {
    ssize_t put = ::write(fd_, p + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    // Setting failed_ makes close remove the temporary file instead of renaming it.
    if (put <= 0) {
      failed_ = true;
      return -1;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<long>(done);
}

long long DataFile::seek(long long offset, int origin) {
  if (!isOpen()) return -1;
  int whence;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return -1;
  }
  return static_cast<long long>(::lseek(fd_, static_cast<off_t>(offset), whence));
}

bool DataFile::flush() { return isOpen() && ::fdatasync(fd_) == 0; }

long long DataFile::size() const {
  struct stat st;
  if (!isOpen() || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

bool DataFile::close() {
  if (!isOpen()) return true;
  bool ok = true;
  if (!tempPath_.empty()) {
    // The content is synced before the rename, and the descriptor is closed whatever happened
    // before.
    ok = !failed_ && ::fdatasync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    if (ok) ok = ::rename(tempPath_.c_str(), path_.c_str()) == 0;
    if (!ok) ::unlink(tempPath_.c_str());
  } else {
    ok = ::close(fd_) == 0;
  }
  // The object is reset even when closing fails, so it can be opened again.
  fd_ = -1;
  path_.clear();
  tempPath_.clear();
  return ok;
}

void DataFile::discard() {
  if (!tempPath_.empty()) failed_ = true;
  close();
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
  DataFile file;
  if (!file.open(path, DataFile::kRead)) return std::nullopt;
  long long size = file.size();
  if (size < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  long got = file.read(bytes.data(), bytes.size());
  if (got < 0) return std::nullopt;
  // The buffer is cut to the bytes actually read, in case the file shrank after fstat.
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

bool writeWholeFile(const std::string& path, const void* data, std::size_t size) {
  DataFile file;
  if (!file.open(path, DataFile::kWriteReplace)) return false;
  // A size of 0 writes nothing, and close still puts an empty file in place.
  if (size > 0 && file.write(data, size) != static_cast<long>(size)) {
    file.discard();
    return false;
  }
  return file.close();
}

}  // namespace ostrel
