/*
 * Keeps a running SessionQuote and the next unread tick per tick file, so rowAt reads only ticks
 * added since the previous call that had the same file and an equal or later cutoff. A tick file
 * is a closing QuoteSnapshot followed by whole TickRecords, and each fold starts from that
 * snapshot. The quote table is parsed here too, and bringUpToCutoff swaps its rows of the cutoff's
 * day for the tick-derived ones. The mutex guards the progress map and is held across the file
 * reads, so calls for different stocks run one at a time.
 */
#include "server/handlers/LiveQuoteRows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "market/DataFile.h"
#include "server/handlers/ServerClock.h"

namespace ostrel {
namespace {

// Ticks read per pread, which keeps the buffer small whatever the file's size.
constexpr std::size_t kTicksPerRead = 512;

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Loops over short reads until size bytes arrive; an error or end of file first gives false.
bool readAt(int fd, void* out, std::size_t size, std::int64_t offset) {
  auto* bytes = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<QuoteTableRow> LiveQuoteRows::rowAt(const std::string& tickPath, std::int64_t cutoff) {
  OpenFile file(tickPath);
  struct stat info {};
  if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0) return std::nullopt;
  const std::int64_t size = info.st_size;
  const auto tickBytes = static_cast<std::int64_t>(sizeof(TickRecord));
  const auto snapshotBytes = static_cast<std::int64_t>(sizeof(QuoteSnapshot));
  // A remainder that is not a whole number of ticks, say the snapshot plus 2.5 ticks, counts as
  // damaged.
  if (size < snapshotBytes || (size - snapshotBytes) % tickBytes != 0) return std::nullopt;
  const std::int64_t modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;

  std::lock_guard lock(mutex_);
  Progress& p = progress_[tickPath];
  // Starts over on a new time or size, on a cutoff that went back, or on a new entry, whose
  // default cutoff is 0.
  if (p.modified != modified || p.size != size || cutoff < p.cutoff || p.cutoff == 0) {
    QuoteSnapshot closing;
    if (!readAt(file.fd(), &closing, sizeof closing, 0)) {
      // Dropping the entry makes the next call fold again from the snapshot.
      progress_.erase(tickPath);
      return std::nullopt;
    }
    p = Progress{modified, size, cutoff, 0, SessionQuote(closing)};
  }
  // Stored before reading, so the next call compares its cutoff against this one.
  p.cutoff = cutoff;

  const auto tickCount = static_cast<std::size_t>((size - snapshotBytes) / tickBytes);
  std::vector<TickRecord> chunk;
  while (p.nextTick < tickCount) {
    chunk.resize(std::min(kTicksPerRead, tickCount - p.nextTick));
    if (!readAt(file.fd(), chunk.data(), chunk.size() * sizeof(TickRecord),
                snapshotBytes + static_cast<std::int64_t>(p.nextTick) * tickBytes)) {
      progress_.erase(tickPath);
      return std::nullopt;
    }
    for (const TickRecord& tick : chunk) {
      // The first tick past the cutoff is left unconsumed, so nextTick points at it and a later
      // cutoff resumes there.
      if (tick.time > cutoff) return p.quote.row(static_cast<std::int32_t>(cutoff));
      p.quote.take(tick);
      ++p.nextTick;
    }
  }
  return p.quote.row(static_cast<std::int32_t>(cutoff));
}

}  // namespace ostrel

namespace ostrel {

std::optional<QuoteTableFile> parseQuoteTableFile(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 8) return std::nullopt;
  QuoteTableFile file;
  // Begin and end are the first eight bytes; rows follow, and a trailing partial row is dropped.
  file.begin = readLE<std::uint32_t>(bytes, 0).value_or(0);
  file.end = readLE<std::uint32_t>(bytes, 4).value_or(0);
  for (std::size_t offset = 8;; offset += sizeof(QuoteTableRow)) {
    const auto row = readRecord<QuoteTableRow>(bytes.data(), bytes.size(), offset);
    if (!row) break;
    file.rows.push_back(*row);
  }
  return file;
}

std::optional<QuoteTableFile> readQuoteTableFile(const std::string& path) {
  const auto bytes = readWholeFile(path);
  if (!bytes) return std::nullopt;
  return parseQuoteTableFile(*bytes);
}

bool bringUpToCutoff(std::vector<QuoteTableRow>& rows, const DataTree& tree, std::int64_t cutoff, LiveQuoteRows& live) {
  bool replaced = false;
  for (QuoteTableRow& row : rows) {
    // Only rows dated on the cutoff's market-local day are replaced; older days stay as stored.
    if (!onCutoffDay(row.time, cutoff)) continue;
    if (const auto now = live.rowAt(tree.tickFile(row.id), cutoff)) {
      row = *now;
      replaced = true;
    }
  }
  return replaced;
}

}  // namespace ostrel
