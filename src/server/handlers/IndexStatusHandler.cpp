/*
 * Serves the stored status-bar summary and, while a session cutoff is set, rebuilds its counts and
 * index values from the quote table brought up to the cutoff through the shared LiveQuoteRows. The
 * updated summary is encoded back over the file's own bytes, so fields the decoder does not name
 * pass through as stored.
 */
#include "server/handlers/IndexStatusHandler.h"

#include <map>

#include "market/DataFile.h"
#include "market/Records.h"
#include "net/IndexStatus.h"
#include "net/RequestCodes.h"
#include "server/handlers/ServerClock.h"

namespace ostrel {
namespace {

// An unreadable code list gives an empty map, which leaves every index as stored; reading stops at
// the first record that does not fit whole, and emplace keeps the first id for a duplicate name.
std::map<std::string, StockId> idsByName(const std::string& codeListPath) {
  std::map<std::string, StockId> ids;
  const auto bytes = readWholeFile(codeListPath);
  if (!bytes) return ids;
  for (std::size_t offset = kPayloadPrefixSize;; offset += sizeof(CodeListEntry)) {
    const auto entry = readRecord<CodeListEntry>(bytes->data(), bytes->size(), offset);
    if (!entry) break;
    ids.emplace(codeListName(*entry), entry->id);
  }
  return ids;
}

// Sets the counts and the index values of the summary from the rows as of the cutoff.
void bringSummaryUpToDate(IndexStatus& summary, const std::vector<QuoteTableRow>& rows, const DataTree& tree) {
  int rising = 0, falling = 0, unchanged = 0;
  // byId points into rows, so rows must stay unchanged until the index loop ends. A row without
  // volume or last price counts as unchanged; with volume 300, last 10.5 against previous close
  // 10.0 counts as rising.
  std::map<StockId, const QuoteTableRow*> byId;
  for (const QuoteTableRow& row : rows) {
    byId[row.id] = &row;
    if (isIndex(row.id)) continue;
    const bool traded = row.volume > 0 && row.last > 0;
    if (traded && row.last > row.previousClose) ++rising;
    else if (traded && row.last < row.previousClose) ++falling;
    else ++unchanged;
  }
  summary.rising = rising;
  summary.falling = falling;
  summary.unchanged = unchanged;

  const auto ids = idsByName(tree.codeListPath());
  for (IndexStatusEntry& index : summary.indexes) {
    const auto id = ids.find(index.name);
    if (index.name.empty() || id == ids.end()) continue;
    const auto row = byId.find(id->second);
    // An index whose row is missing or has no positive last price keeps its stored values.
    if (row == byId.end() || !(row->second->last > 0)) continue;
    index.previousClose = row->second->previousClose;
    index.current = row->second->last;
    index.amount = row->second->amount * 1000.0f;  // thousands of yuan to yuan
  }
}

}  // namespace

std::optional<QuoteReply> serveIndexStatus(const DataTree& tree, const RequestHeader& request,
                                           std::optional<std::int64_t> cutoff, LiveQuoteRows& live) {
  auto file = readWholeFile(tree.indexStatusPath());
  if (!file) return std::nullopt;
  auto summary = decodeIndexStatus(*file);
  if (!summary) return std::nullopt;
  // Without a cutoff, or when no row was replaced, the stored summary and its stored end are
  // served.
  if (cutoff) {
    if (auto table = readQuoteTableFile(tree.quoteTablePath());
        table && bringUpToCutoff(table->rows, tree, *cutoff, live)) {
      bringSummaryUpToDate(*summary, table->rows, tree);
      // The end becomes the cutoff, so a client holding an earlier state sees this one as new.
      summary->end = static_cast<std::uint32_t>(*cutoff);
      encodeIndexStatusInto(*summary, *file);  // the bytes no field names are served as stored
    }
  }
  // A begin at or past the end means the requester already holds it: end 1000 and begin 1000 give
  // nothing new.
  if (summary->end <= request.begin) return QuoteReply::nothingNew(summary->begin, summary->end);
  // The reply puts begin and end before the rest.
  return QuoteReply::plain(summary->begin, summary->end,
                           std::vector<std::uint8_t>(file->begin() + kPayloadPrefixSize, file->end()));
}

}  // namespace ostrel
