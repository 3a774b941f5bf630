#include "server/handlers/FileReplyCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ostrel {
namespace {

struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

// Reads the rest of an open file whose size fstat reported; a file that grew meanwhile is
// read to its end.
bool readAll(int fd, std::vector<std::uint8_t>& bytes, std::size_t expected) {
  bytes.resize(expected);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() + 4096);
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

QuoteReply PreparedReply::answer(const RequestHeader& request) const {
  if (!whole.body || whole.body->empty() || static_cast<std::int64_t>(request.begin) >= newAfter)
    return QuoteReply::nothingNew(whole.begin, whole.end);
  return whole;
}

FileReplyCache::Outcome FileReplyCache::get(const std::string& path, const Prepare& prepare) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const Identity identity{info.st_dev, info.st_ino, info.st_size,
                          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
  {
    std::lock_guard lock(mutex_);
    if (const auto it = entries_.find(path); it != entries_.end() && it->second.identity == identity)
      return it->second.outcome;
  }
  // Made outside the lock, so requests for other files are not held up; two requests that
  // find the same change both make it, and the later one is kept.
  std::vector<std::uint8_t> bytes;
  if (!readAll(file.fd, bytes, static_cast<std::size_t>(info.st_size))) return nullptr;
  auto outcome = std::make_shared<const std::optional<PreparedReply>>(prepare(bytes));
  std::lock_guard lock(mutex_);
  entries_[path] = Entry{identity, outcome};
  return outcome;
}

}  // namespace ostrel
