/*
 * Reports why a path cannot be read: the open error text, or "is a directory" because opening a
 * directory read-only succeeds, or else the caller's reason.
 */
#include "platform/FileProblem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ostrel {

std::string readProblem(const std::string& path, const std::string& whenReadable) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return directory ? "is a directory" : whenReadable;
}

}  // namespace ostrel
