#pragma once
// Delimited text read a block at a time from a file descriptor: one record per line,
// split into fields, with the line's number. Fields may be quoted ("a,b" and "say ""hi""");
// a quote cannot span lines. Carriage returns before the line end and a UTF-8 byte order
// mark at the start are dropped; blank lines are passed over. The delimiter is a tab when
// the first line holds one, else a comma.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

struct CsvRecord {
  std::size_t line = 0;
  // Valid until the next call to next(); bytes as they are in the input (any encoding).
  std::vector<std::string_view> fields;
  // Set when the line has a quote that is not closed, or text after a closing quote.
  bool malformed = false;
};

class CsvReader {
 public:
  // Reads from fd, which stays open and owned by the caller.
  explicit CsvReader(int fd, std::size_t blockSize = kDefaultBlockSize);
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next non-blank line; false at the end of the input or when it cannot be read.
  bool next(CsvRecord& record);
  bool readFailed() const { return failed_; }
  char delimiter() const { return delimiter_; }

  static constexpr std::size_t kDefaultBlockSize = 1 << 20;

 private:
  bool fill();
  void split(std::string_view line, CsvRecord& record);
  void splitQuoted(std::string_view line, CsvRecord& record);

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // end of the bytes read
  std::size_t line_ = 0;
  bool eof_ = false;
  bool failed_ = false;
  bool started_ = false;
  char delimiter_ = ',';
  std::string unquoted_;  // the fields of a quoted line, back to back
};

}  // namespace ostrel
