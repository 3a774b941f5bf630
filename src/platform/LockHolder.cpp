/*
 * Finds the process that holds a flock on a file by reading the kernel's /proc/locks text and
 * matching each FLOCK line's device and inode against the file's lstat result. flockHolder gathers
 * the file identity and the table text; flockHolderIn does the parsing, so it works on any text
 * given to it.
 */
#include "platform/LockHolder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace ostrel {
namespace {

// Splits on runs of spaces and tabs; empty fields are never produced.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

template <typename T>
bool parseNumber(std::string_view text, T& value, int base) {
  // The whole field must parse; trailing characters, a sign where none fits, or overflow give
  // false.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// "MAJOR:MINOR:INODE", the device numbers in hexadecimal, the inode in decimal.
bool sameFile(std::string_view field, dev_t device, ino_t inode) {
  const std::size_t first = field.find(':');
  // Both colons must be present; e.g. "fe:00:10969184" gives major 0xfe, minor 0 and inode
  // 10969184.
  const std::size_t second = first == std::string_view::npos ? first : field.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  unsigned int major = 0, minor = 0;
  unsigned long long node = 0;
  return parseNumber(field.substr(0, first), major, 16) &&
         parseNumber(field.substr(first + 1, second - first - 1), minor, 16) &&
         parseNumber(field.substr(second + 1), node, 10) && major == ::major(device) && minor == ::minor(device) &&
         node == inode;
}

}  // namespace

std::optional<pid_t> flockHolderIn(std::string_view procLocks, dev_t device, ino_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 18016 fe:00:10969184 0 EOF"
  constexpr std::size_t kKind = 1, kPid = 4, kFile = 5;
  while (!procLocks.empty()) {
    const std::size_t end = procLocks.find('\n');
    const std::string_view line = procLocks.substr(0, end);
    procLocks = end == std::string_view::npos ? std::string_view() : procLocks.substr(end + 1);
    const auto fields = fieldsOf(line);
    // Lines with fewer than six fields cannot name a file and are skipped.
    if (fields.size() <= kFile || fields[kKind] != "FLOCK") continue;
    pid_t pid = 0;
    // A pid that does not parse or is not positive never names a holder.
    if (!parseNumber(fields[kPid], pid, 10) || pid <= 0) continue;
    // The first matching line wins.
    if (sameFile(fields[kFile], device, inode)) return pid;
  }
  return std::nullopt;
}

std::optional<pid_t> flockHolder(const std::string& path) {
  struct stat st;
  // lstat does not follow a symbolic link, so only a regular file at the path itself is examined.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream in(kProcLocksPath);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return flockHolderIn(text.str(), st.st_dev, st.st_ino);
}

}  // namespace ostrel
