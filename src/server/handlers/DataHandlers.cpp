#include "server/handlers/DataHandlers.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "market/DataFile.h"
#include "market/Records.h"
#include "net/RequestCodes.h"
#include "server/handlers/CompressedBodies.h"
#include "server/handlers/FileReplyCache.h"
#include "server/handlers/IndexStatusHandler.h"
#include "server/handlers/LiveQuoteRows.h"
#include "server/handlers/MarketSetHandlers.h"
#include "server/handlers/TickHandler.h"

namespace ostrel {
namespace {

constexpr std::size_t kHeaderSize = 8;  // begin and end before the records of a list file

using Bytes = std::vector<std::uint8_t>;

std::optional<PreparedReply> prepareCodeList(const Bytes& file) {
  if (file.size() < kHeaderSize) return std::nullopt;
  const std::uint32_t begin = readLE<std::uint32_t>(file, 0).value_or(0);
  const std::uint32_t end = readLE<std::uint32_t>(file, 4).value_or(0);
  Bytes body;
  for (std::size_t offset = kHeaderSize;; offset += sizeof(CodeListEntry)) {
    auto record = readRecord<CodeListEntry>(file.data(), file.size(), offset);
    if (!record) break;
    appendRecord(body, *record);
  }
  if (body.empty()) return PreparedReply{QuoteReply::nothingNew(begin, end), 0};
  return PreparedReply{QuoteReply::zlib(begin, end, body), end};
}

std::optional<QuoteReply> serveCodeList(FileReplyCache& cache, const std::string& path, const RequestHeader& request) {
  const auto outcome = cache.get(path, prepareCodeList);
  if (!outcome || !*outcome) return QuoteReply::nothingNew(request.begin, request.end);
  return (*outcome)->answer(request);
}

// The stored table, sent with its stored range; it counts as new also when its rows are
// newer than that range, as they are when the whole day was stored ahead of the close.
std::optional<PreparedReply> prepareQuoteTable(const Bytes& file) {
  auto table = parseQuoteTableFile(file);
  if (!table) return std::nullopt;
  std::int64_t newest = table->end;
  for (const QuoteTableRow& row : table->rows) newest = std::max<std::int64_t>(newest, row.time);
  if (table->rows.empty()) return PreparedReply{QuoteReply::nothingNew(table->begin, table->end), 0};
  Bytes body;
  for (const QuoteTableRow& row : table->rows) appendRecord(body, toWire(row));
  return PreparedReply{QuoteReply::zlib(table->begin, table->end, body), newest};
}

// The quote table as of the cutoff while the session runs (its end is then the cutoff);
// at other times the stored table, compressed once per version of the file.
std::optional<QuoteReply> serveQuoteTable(const DataTree& tree, const RequestHeader& request,
                                          std::optional<std::int64_t> cutoff, LiveQuoteRows& live,
                                          FileReplyCache& cache) {
  const std::string path = tree.quoteTablePath();
  if (!cutoff) {
    const auto outcome = cache.get(path, prepareQuoteTable);
    if (!outcome || !*outcome) return QuoteReply::nothingNew(request.begin, request.end);
    return (*outcome)->answer(request);
  }
  auto table = readQuoteTableFile(path);
  if (!table) return QuoteReply::nothingNew(request.begin, request.end);
  std::uint32_t end = table->end;
  std::int64_t newest = table->end;
  if (bringUpToCutoff(table->rows, tree, *cutoff, live)) {
    end = static_cast<std::uint32_t>(*cutoff);
    newest = *cutoff;
  } else {
    for (const QuoteTableRow& row : table->rows) newest = std::max<std::int64_t>(newest, row.time);
  }
  if (newest <= static_cast<std::int64_t>(request.begin) || table->rows.empty())
    return QuoteReply::nothingNew(table->begin, end);
  Bytes body;
  for (const QuoteTableRow& row : table->rows) appendRecord(body, toWire(row));
  return QuoteReply::zlib(table->begin, end, body);
}

// Bars from the requested begin to the requested end, leaving out those the session has
// not reached (see installDataHandlers); the reply's begin and end are the times of the
// first and last bar sent. Nothing new when the bars end at or before the requested
// begin, or none lies in the range.
template <class HeldBack>
std::optional<QuoteReply> serveBars(const std::string& path, const RequestHeader& request, HeldBack heldBack,
                                     CompressedBodies& bodies) {
  auto bytes = readWholeFile(path);
  if (!bytes) return QuoteReply::nothingNew(request.begin, request.end);
  std::vector<KBar> bars;
  for (std::size_t offset = 0;; offset += sizeof(KBar)) {
    auto bar = readRecord<KBar>(bytes->data(), bytes->size(), offset);
    if (!bar) break;
    if (!heldBack(bar->time)) bars.push_back(*bar);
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
  return bodies.zlib(first, last, body);
}

}  // namespace

void installDataHandlers(QuoteServer& server, const DataTree& tree, ServerClock clock,
                         std::size_t compressedCacheBytes) {
  // Stock ids come from the client; the tree names a stock's files by the id's digits
  // only, so no request can reach outside the data directory.
  auto cutoff = [clock] { return sessionCutoff(clock()); };
  auto live = std::make_shared<LiveQuoteRows>();
  auto files = std::make_shared<FileReplyCache>();
  auto bodies = std::make_shared<CompressedBodies>(compressedCacheBytes);

  server.setHandler(REQ_CODE_LIST, [tree, files](const RequestHeader& request) {
    return serveCodeList(*files, tree.codeListPath(), request);
  });
  server.setHandler(REQ_QUOTE_TABLE, [tree, cutoff, live, files](const RequestHeader& request) {
    return serveQuoteTable(tree, request, cutoff(), *live, *files);
  });
  server.setHandler(REQ_DAY_BARS, [tree, cutoff, bodies](const RequestHeader& request) {
    const auto at = cutoff();
    return serveBars(
        tree.dayFile(request.id), request, [at](std::int64_t t) { return onCutoffDay(t, at); }, *bodies);
  });
  server.setHandler(REQ_MIN5_BARS, [tree, cutoff, bodies](const RequestHeader& request) {
    const auto at = cutoff();
    return serveBars(
        tree.min5File(request.id), request, [at](std::int64_t t) { return heldBack(t, at); }, *bodies);
  });
  server.setHandler(REQ_TICKS, [tree, cutoff, bodies](const RequestHeader& request) {
    return serveTicks(tree.tickFile(request.id), request, cutoff(), *bodies);
  });
  server.setHandler(REQ_EX_RIGHTS, [tree, files](const RequestHeader& request) {
    return serveExRights(*files, tree.exRightsPath(), request);
  });
  server.setHandler(REQ_FINANCE, [tree, files](const RequestHeader& request) {
    return serveFinance(*files, tree.financePath(), request);
  });
  server.setHandler(REQ_F10, [tree](const RequestHeader& request) {
    return serveCompanyText(tree.f10File(request.id), request);
  });
  server.setHandler(REQ_BLOCKS, [tree, files](const RequestHeader& request) {
    return serveBlocks(*files, tree.blocksPath(), request);
  });
  server.setHandler(REQ_INDEX_STATUS, [tree, cutoff, live](const RequestHeader& request) {
    return serveIndexStatus(tree, request, cutoff(), *live);
  });
}

}  // namespace ostrel
