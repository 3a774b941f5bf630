/*
 * Reads delimited records from a file descriptor through one growing buffer. next looks for a
 * newline in the unread bytes and calls fill to compact the buffer and read more when there is
 * none. It then hands the line to split, or to splitQuoted when the line holds a quote. Fields are
 * views into buffer_ or unquoted_, so they last only until the next call. The first line read
 * fixes the delimiter and loses a byte order mark.
 */
#include "market/import/CsvReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ostrel {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool allEmpty(const std::vector<std::string_view>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](std::string_view f) { return f.empty(); });
}

}  // namespace

// The 64-byte floor keeps the buffer non-empty, so doubling in fill always adds room.
CsvReader::CsvReader(int fd, std::size_t blockSize) : fd_(fd), buffer_(std::max<std::size_t>(blockSize, 64)) {}

// Moves the unread bytes to the front and reads more behind them; a line longer than the
// buffer doubles it.
bool CsvReader::fill() {
  // Compaction keeps the unfinished line at the front of the buffer.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // The buffer grows only when one unfinished line fills it: a 64-byte buffer holding 64 bytes
  // without a newline becomes 128 bytes.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    // A read interrupted by a signal is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed_ = true;
      eof_ = true;
      return false;
    }
    if (got == 0) {
      eof_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
  }
}

bool CsvReader::next(CsvRecord& record) {
  for (;;) {
    std::string_view line;
    const char* start = buffer_.data() + begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    if (newline != nullptr) {
      line = std::string_view(start, static_cast<std::size_t>(newline - start));
      begin_ += line.size() + 1;
    } else if (!eof_) {
      // fill's result is not needed here: on end of input or an error it sets eof_, and the next
      // pass ends the loop.
      fill();
      continue;
    } else if (begin_ < end_) {
      line = std::string_view(start, end_ - begin_);
      begin_ = end_;
    } else {
      return false;
    }
    ++line_;
    // The carriage return is stripped before the first-line checks, so it never hides a tab or
    // counts as a character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!started_) {
      started_ = true;
      if (line.starts_with(kUtf8ByteOrderMark)) line.remove_prefix(kUtf8ByteOrderMark.size());
      // The first line read decides the delimiter once, even if that line turns out blank.
      if (line.find('\t') != std::string_view::npos) delimiter_ = '\t';
    }
    // Blank lines still advance line_, so record numbers match the file's lines.
    if (line.empty()) continue;
    record.line = line_;
    record.malformed = false;
    record.fields.clear();
    if (line.find('"') == std::string_view::npos)
      split(line, record);
    else
      splitQuoted(line, record);
    // A malformed row is returned even when all its fields are empty, so the caller can see it.
    if (!record.malformed && allEmpty(record.fields)) continue;  // a row of empty cells
    return true;
  }
}

void CsvReader::split(std::string_view line, CsvRecord& record) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(delimiter_, start);
    if (at == std::string_view::npos) {
      // A trailing delimiter yields an empty last field: "a,b," gives "a", "b" and "".
      record.fields.push_back(line.substr(start));
      return;
    }
    record.fields.push_back(line.substr(start, at - start));
    start = at + 1;
  }
}

// Quoted fields are written unquoted into one string reserved for the whole line, so the
// views into it stay valid while it grows.
void CsvReader::splitQuoted(std::string_view line, CsvRecord& record) {
  unquoted_.clear();
  unquoted_.reserve(line.size());
  std::size_t i = 0;
  for (;;) {
    const std::size_t fieldStart = unquoted_.size();
    if (i < line.size() && line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] != '"') {
          unquoted_.push_back(line[i++]);
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          unquoted_.push_back('"');
          i += 2;
        } else {
          ++i;
          closed = true;
          break;
        }
      }
      // Text after a closing quote marks the record malformed and is skipped up to the next
      // delimiter: "\"a\"x,b" gives "a" and "b".
      if (!closed || (i < line.size() && line[i] != delimiter_)) record.malformed = true;
      while (i < line.size() && line[i] != delimiter_) ++i;
    } else {
      while (i < line.size() && line[i] != delimiter_) unquoted_.push_back(line[i++]);
    }
    // The unquoted text is never longer than the line, so the reserve above keeps unquoted_ from
    // reallocating and earlier views stay valid.
    record.fields.emplace_back(unquoted_.data() + fieldStart, unquoted_.size() - fieldStart);
    if (i >= line.size()) return;
    ++i;  // the delimiter
  }
}

}  // namespace ostrel
