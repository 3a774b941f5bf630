#include "server/handlers/DataHandlers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "market/DataFile.h"
#include "market/Records.h"
#include "net/RequestCodes.h"

namespace ostrel {
namespace {

constexpr std::size_t kHeaderSize = 8;  // begin and end before the records of a list file
constexpr StockId kShenzhenBit = 0x1000000;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t u32At(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

std::uint32_t thousandths(float price) {
  if (!(price > 0)) return 0;
  const double scaled = std::round(static_cast<double>(price) * 1000.0);
  return scaled >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(scaled);
}

std::uint32_t quantity(float value) {
  if (!(value > 0)) return 0;
  return value >= 4294967295.0f ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(value);
}

WireBar toWire(const KBar& bar) {
  return WireBar{bar.time,           thousandths(bar.open),   thousandths(bar.high),  thousandths(bar.low),
                 thousandths(bar.close), quantity(bar.volume), quantity(bar.amount)};
}

WireQuoteTableRow toWire(const QuoteTableRow& row) {
  return WireQuoteTableRow{row.time,          row.id,
                           thousandths(row.last), quantity(row.volume),
                           quantity(row.amount), thousandths(row.previousClose),
                           thousandths(row.open), thousandths(row.high),
                           thousandths(row.low)};
}

template <class Record>
void appendRecord(Bytes& body, const Record& record) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
  body.insert(body.end(), p, p + sizeof record);
}

// A list file (begin, end, records): answered whole when its end is later than the
// requested begin. The conversion turns a stored record into its wire form.
template <class Stored, class Convert>
std::optional<QuoteReply> serveListFile(const std::string& path, const RequestHeader& request, Convert convert) {
  auto bytes = readWholeFile(path);
  if (!bytes || bytes->size() < kHeaderSize) return QuoteReply::nothingNew(request.begin, request.end);
  const std::uint32_t begin = u32At(*bytes, 0);
  const std::uint32_t end = u32At(*bytes, 4);
  if (end <= request.begin) return QuoteReply::nothingNew(begin, end);
  Bytes body;
  for (std::size_t offset = kHeaderSize;; offset += sizeof(Stored)) {
    auto record = readRecord<Stored>(bytes->data(), bytes->size(), offset);
    if (!record) break;
    appendRecord(body, convert(*record));
  }
  if (body.empty()) return QuoteReply::nothingNew(begin, end);
  return QuoteReply::zlib(begin, end, body);
}

std::string dayPath(const std::string& dir, StockId id) {
  char name[32];
  std::snprintf(name, sizeof name, "/day/%s%06X.day", (id & kShenzhenBit) ? "sz" : "sh", id & kCodeMask);
  return dir + name;
}

std::string min5Path(const std::string& dir, StockId id) {
  char name[32];
  std::snprintf(name, sizeof name, "/min5/%u.mn5", id);
  return dir + name;
}

// Bars from the requested begin to the requested end; the reply's begin and end are the
// times of the first and last bar sent. Nothing new when the stored bars end at or
// before the requested begin, or none lies in the range.
std::optional<QuoteReply> serveBars(const std::string& path, const RequestHeader& request) {
  auto bytes = readWholeFile(path);
  if (!bytes) return QuoteReply::nothingNew(request.begin, request.end);
  std::vector<KBar> bars;
  for (std::size_t offset = 0;; offset += sizeof(KBar)) {
    auto bar = readRecord<KBar>(bytes->data(), bytes->size(), offset);
    if (!bar) break;
    bars.push_back(*bar);
  }
  const auto begin = static_cast<std::int64_t>(request.begin);
  const auto end = static_cast<std::int64_t>(request.end);
  if (bars.empty() || bars.back().time <= begin) return QuoteReply::nothingNew(request.begin, request.end);
  Bytes body;
  std::uint32_t first = 0, last = 0;
  for (const KBar& bar : bars) {
    if (bar.time < begin || bar.time > end) continue;
    if (body.empty()) first = static_cast<std::uint32_t>(bar.time);
    last = static_cast<std::uint32_t>(bar.time);
    appendRecord(body, toWire(bar));
  }
  if (body.empty()) return QuoteReply::nothingNew(request.begin, request.end);
  return QuoteReply::zlib(first, last, body);
}

}  // namespace

void installDataHandlers(QuoteServer& server, const std::string& dataDir) {
  // Stock ids come from the client; the file name is built from the id's digits only,
  // so no request can reach outside the data directory.
  server.setHandler(REQ_CODE_LIST, [dataDir](const RequestHeader& request) {
    return serveListFile<CodeListEntry>(dataDir + "/codelist.dat", request,
                                        [](const CodeListEntry& entry) { return entry; });
  });
  server.setHandler(REQ_QUOTE_TABLE, [dataDir](const RequestHeader& request) {
    return serveListFile<QuoteTableRow>(dataDir + "/reportprice.dat", request,
                                        [](const QuoteTableRow& row) { return toWire(row); });
  });
  server.setHandler(REQ_DAY_BARS, [dataDir](const RequestHeader& request) {
    return serveBars(dayPath(dataDir, request.id), request);
  });
  server.setHandler(REQ_MIN5_BARS, [dataDir](const RequestHeader& request) {
    return serveBars(min5Path(dataDir, request.id), request);
  });
}

}  // namespace ostrel
