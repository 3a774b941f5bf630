/*
 * Parses initialisation text into sections of raw lines, each line keeping its text as written
 * beside any key and value read from it, and writes the sections back in order with the line end
 * found in the input. Lookups and edits go through findSection, which matches only sections with a
 * header and compares names without case, and setValue rewrites only the lines it touches. load
 * reads the whole file and hands it to parse; save renders text() into a temporary file beside the
 * target and renames it over the target.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace ostrel {
namespace {

// Permissions for a file that does not exist when saved; a file that exists keeps its own
// permission bits.
constexpr mode_t kNewFileMode = 0600;

// Only space, tab and CR count as blanks; other whitespace stays part of the text.
std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Case folding covers ASCII A-Z only; any other byte must match exactly.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Drops CR and LF anywhere in the text, so a key or value that is set cannot split into several
// lines when the file is read back.
std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// Retries after EINTR and continues after short writes; a zero or failed write ends with false and
// leaves write's errno for save.
bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
  IniFile ini;
  // One CRLF anywhere makes CRLF the line end for the whole rewrite, e.g. "a=1\r\nb=2\n" is
  // written back with CRLF after both lines.
  ini.lineEnd_ = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  // Without this, a file whose last line had no line end would gain one on rewrite; empty text
  // counts as ending with one.
  ini.endsWithLineEnd_ = text.empty() || text.back() == '\n';
  // The leading section has no header and holds the lines before the first header, so text before
  // any section survives a rewrite.
  ini.sections_.push_back(Section{});
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // A trailing newline leaves start equal to the size, so no empty last line is added.
    start = end + 1;

    const std::string_view body = trim(raw);
    // A header needs a leading '[' and some ']'; text after the first ']' is ignored for the name,
    // e.g. "[Run] ; x" names "Run", while the raw header is kept as written.
    if (!body.empty() && body.front() == '[' && body.find(']') != std::string_view::npos) {
      Section section;
      section.name = std::string(trim(body.substr(1, body.find(']') - 1)));
      section.hasHeader = true;
      section.header = std::string(raw);
      ini.sections_.push_back(std::move(section));
      continue;
    }
    // Comments, lines without '=' and lines like "=x" keep an empty key, so lookups skip them but
    // text() writes them back. The split is at the first '=', so a value may contain '='.
    Line line{std::string(raw), {}, {}};
    const std::size_t equals = body.find('=');
    if (!body.empty() && body.front() != ';' && body.front() != '#' && equals != std::string_view::npos) {
      line.key = std::string(trim(body.substr(0, equals)));
      line.value = std::string(trim(body.substr(equals + 1)));
    }
    ini.sections_.back().lines.push_back(std::move(line));
  }
  return ini;
}

std::optional<IniFile> IniFile::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only a path that access reports as missing gives an empty IniFile; any other open failure,
    // such as a denied permission, gives nullopt.
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return IniFile{};
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return parse(text.str());
}

IniFile::Section* IniFile::findSection(std::string_view name) {
  for (Section& s : sections_)
    if (s.hasHeader && sameName(s.name, name)) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
  return const_cast<IniFile*>(this)->findSection(name);
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  for (const Line& line : s->lines)
    if (!line.key.empty() && sameName(line.key, key)) return line.value;
  return std::nullopt;
}

std::string IniFile::value(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto found = value(section, key);
  return found ? *found : std::string(fallback);
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
  const std::string cleanKey = oneLine(trim(key));
  const std::string cleanValue = oneLine(trim(value));
  // Does nothing for a blank section or key, or a key containing '=', since such a key would split
  // differently when the file is parsed again.
  if (trim(section).empty() || cleanKey.empty() || cleanKey.find('=') != std::string::npos) return;
  Section* s = findSection(trim(section));
  if (!s) {
    // A default-constructed IniFile has no sections; adding the headerless one first keeps the
    // layout that parse produces.
    if (sections_.empty()) sections_.push_back(Section{});
    Section added;
    added.name = oneLine(trim(section));
    added.hasHeader = true;
    added.header = "[" + added.name + "]";
    sections_.push_back(std::move(added));
    s = &sections_.back();
  }
  for (Line& line : s->lines) {
    if (!line.key.empty() && sameName(line.key, cleanKey)) {
      line.value = cleanValue;
      // Only the first duplicate key changes; its line is rebuilt from the key as stored, so
      // spacing around '=' and any trailing comment on it are lost.
      line.raw = line.key + "=" + cleanValue;
      return;
    }
  }
  // A new key goes after the section's last key, or after its last text line, so that the
  // blank lines separating it from the next section stay at its end.
  auto at = s->lines.end();
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
    if (!it->key.empty()) at = it + 1;
  }
  if (at == s->lines.end()) {
    // No key lines: insert after the last non-blank line, e.g. lines ["; note", "", ""] give index
    // 1, before the blanks; an all-blank section inserts at the start.
    at = s->lines.begin();
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
      if (!trim(it->raw).empty()) at = it + 1;
  }
  s->lines.insert(at, Line{cleanKey + "=" + cleanValue, cleanKey, cleanValue});
}

void IniFile::removeKey(std::string_view section, std::string_view key) {
  Section* s = findSection(section);
  if (!s) return;
  // Removes every line with that key in the first matching section, duplicates included; the
  // header stays even when the section becomes empty.
  std::erase_if(s->lines, [&](const Line& line) { return !line.key.empty() && sameName(line.key, key); });
}

std::string IniFile::text() const {
  std::string out;
  bool first = true;
  const auto add = [&](const std::string& line) {
    if (!first) out += lineEnd_;
    out += line;
    first = false;
  };
  for (const Section& s : sections_) {
    if (s.hasHeader) add(s.header);
    for (const Line& line : s.lines) add(line.raw);
  }
  // A parsed "a=1" with no final line end is written back as exactly "a=1".
  if (!first && endsWithLineEnd_) out += lineEnd_;
  return out;
}

bool IniFile::save(const std::string& path) const {
  const std::size_t slash = path.rfind('/');
  // The temporary file lies in the target's directory so the rename stays within one file system.
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  // "run.ini" gives "./.ini.XXXXXX"; "/x/run.ini" gives "/x/.ini.XXXXXX", the directory already
  // ending in '/'.
  std::string temp = directory + (slash == std::string::npos ? "/" : "") + ".ini.XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  struct stat existing {};
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : kNewFileMode;
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text()) && ::fsync(fd) == 0;
  // Saved before close, so a close that succeeds cannot overwrite the errno of a failed chmod,
  // write or sync.
  const int savedErrno = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  // After all earlier steps succeed, the reported errno is rename's; otherwise the one saved
  // before close. It is restored after unlink, which may change errno.
  const int failure = ok ? errno : savedErrno;
  ::unlink(temp.c_str());
  errno = failure;
  return false;
}

}  // namespace ostrel
