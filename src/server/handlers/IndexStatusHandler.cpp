#include "server/handlers/IndexStatusHandler.h"

#include <cstring>
#include <map>

#include "market/DataFile.h"
#include "market/Records.h"
#include "server/handlers/ServerClock.h"

namespace ostrel {
namespace {

constexpr std::size_t kSummarySize = 700;
constexpr std::size_t kCountsOffset = 8;
constexpr std::size_t kRecordsOffset = 20;
constexpr std::size_t kRecordSize = 170;
constexpr std::size_t kRecordCount = 4;
constexpr std::size_t kNameOffset = 30;
constexpr std::size_t kPreviousCloseOffset = 62;
constexpr std::size_t kCurrentOffset = 78;
constexpr std::size_t kAmountOffset = 86;

std::map<std::string, StockId> idsByName(const std::string& codeListPath) {
  std::map<std::string, StockId> ids;
  const auto bytes = readWholeFile(codeListPath);
  if (!bytes) return ids;
  for (std::size_t offset = 8;; offset += sizeof(CodeListEntry)) {
    const auto entry = readRecord<CodeListEntry>(bytes->data(), bytes->size(), offset);
    if (!entry) break;
    ids.emplace(codeListName(*entry), entry->id);
  }
  return ids;
}

// Rewrites the counts and the index values of the summary from the rows as of the cutoff.
void bringSummaryUpToDate(std::vector<std::uint8_t>& summary, const std::vector<QuoteTableRow>& rows, const std::string& dataDir) {
  int rising = 0, falling = 0, unchanged = 0;
  std::map<StockId, const QuoteTableRow*> byId;
  for (const QuoteTableRow& row : rows) {
    byId[row.id] = &row;
    if (isIndex(row.id)) continue;
    const bool traded = row.volume > 0 && row.last > 0;
    if (traded && row.last > row.previousClose) ++rising;
    else if (traded && row.last < row.previousClose) ++falling;
    else ++unchanged;
  }
  writeLE<std::int32_t>(summary, kCountsOffset, rising);
  writeLE<std::int32_t>(summary, kCountsOffset + 4, falling);
  writeLE<std::int32_t>(summary, kCountsOffset + 8, unchanged);

  const auto ids = idsByName(dataDir + "/codelist.dat");
  for (std::size_t i = 0; i < kRecordCount; ++i) {
    const std::size_t at = kRecordsOffset + i * kRecordSize;
    const std::uint8_t* record = summary.data() + at;
    const char* nameBytes = reinterpret_cast<const char*>(record + kNameOffset);
    const std::string name(nameBytes, strnlen(nameBytes, kPreviousCloseOffset - kNameOffset));
    const auto id = ids.find(name);
    if (name.empty() || id == ids.end()) continue;
    const auto row = byId.find(id->second);
    if (row == byId.end() || !(row->second->last > 0)) continue;
    writeLE<float>(summary, at + kPreviousCloseOffset, row->second->previousClose);
    writeLE<float>(summary, at + kCurrentOffset, row->second->last);
    writeLE<float>(summary, at + kAmountOffset, row->second->amount * 1000.0f);  // thousands of yuan to yuan
  }
}

}  // namespace

std::optional<QuoteReply> serveIndexStatus(const std::string& dataDir, const RequestHeader& request,
                                           std::optional<std::int64_t> cutoff, LiveQuoteRows& live) {
  auto summary = readWholeFile(dataDir + "/" + kIndexStatusFile);
  if (!summary || summary->size() != kSummarySize) return std::nullopt;
  std::uint32_t begin = readLE<std::uint32_t>(*summary, 0).value_or(0);
  std::uint32_t end = readLE<std::uint32_t>(*summary, 4).value_or(0);
  if (cutoff) {
    if (auto table = readQuoteTableFile(dataDir + "/reportprice.dat");
        table && bringUpToCutoff(table->rows, dataDir, *cutoff, live)) {
      bringSummaryUpToDate(*summary, table->rows, dataDir);
      end = static_cast<std::uint32_t>(*cutoff);
    }
  }
  if (end <= request.begin) return QuoteReply::nothingNew(begin, end);
  return QuoteReply::plain(begin, end, std::vector<std::uint8_t>(summary->begin() + 8, summary->end()));
}

}  // namespace ostrel
