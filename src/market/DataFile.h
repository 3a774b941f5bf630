#pragma once
// The file helper every reader and writer of the data directory goes through.
//
// A file opened with create and without keep (the flags writers use, 0x1001) is written
// to a temporary file in the same directory and renamed over the target when it is
// closed, so a crash during a save leaves the old file or the new one, never a mix. A
// failed write discards the temporary file at close and keeps the old file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"

namespace ostrel {

class DataFile {
 public:
  static constexpr int kRead = 0;
  static constexpr int kWrite = 1;
  static constexpr int kReadWrite = 2;
  static constexpr int kCreate = 0x1000;
  static constexpr int kKeepExisting = 0x2000;
  static constexpr int kWriteReplace = kWrite | kCreate;  // 0x1001

  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();

  bool open(const std::string& path, int flags);
  // Bytes read (0 at the end), or -1.
  long read(void* buffer, std::size_t n);
  // Bytes written, or -1. A zero length does nothing.
  long write(const void* buffer, std::size_t n);
  // New position, or -1 (also for an origin other than 0, 1, 2).
  long long seek(long long offset, int origin);
  bool flush();
  // Closes the file; a replacing writer's file takes the target's place here. False when
  // that failed (the old file is then still in place).
  bool close();
  // Closes a replacing writer without touching the target.
  void discard();

  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Size of the open file, or -1.
  long long size() const;

 private:
  int fd_ = -1;
  std::string path_;
  std::string tempPath_;  // set while a replacing write is in progress
  bool failed_ = false;
};

// Whole-file helpers built on DataFile.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path);
bool writeWholeFile(const std::string& path, const void* data, std::size_t size);

// A file of packed records read straight into them, without a byte copy in between; a
// short tail is left out. Nothing when the file cannot be read.
template <PackedRecord T>
std::optional<std::vector<T>> readRecordFile(const std::string& path) {
  DataFile file;
  if (!file.open(path, DataFile::kRead)) return std::nullopt;
  const long long size = file.size();
  if (size < 0) return std::nullopt;
  std::vector<T> records(static_cast<std::size_t>(size) / sizeof(T));
  const long got = file.read(records.data(), records.size() * sizeof(T));
  if (got < 0) return std::nullopt;
  records.resize(static_cast<std::size_t>(got) / sizeof(T));
  return records;
}

}  // namespace ostrel
