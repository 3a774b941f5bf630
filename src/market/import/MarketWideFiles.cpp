/*
 * Stages the market-wide files from the changes an import gathered: the quote table, the ex-rights
 * events, the blocks and the code list. Each stager takes a staged copy of the current file and
 * loads whatever it holds. It then overlays the imported changes and writes the result back
 * through the file's own loader as a payload headed by a begin and an end. nextEnd moves the end
 * past the old one so that clients take the file as changed. stageMarketWideFiles calls only the
 * stagers that have something to do, and stages the code list last.
 */
#include "market/import/MarketWideFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "market/BlockManager.h"
#include "market/CodeList.h"
#include "market/DataTree.h"
#include "market/ExRightsManager.h"
#include "market/MarketTime.h"
#include "market/QuoteTable.h"
#include "net/PreparedSource.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// The market-wide files by their place in the folder.
const DataTree kNames(".");
// Relative to the data folder, the form stageCopy takes.
const std::string kCodeListFile = kNames.relative(kNames.codeListPath());
const std::string kQuoteTableFile = kNames.relative(kNames.quoteTablePath());
const std::string kExRightsFile = kNames.relative(kNames.exRightsPath());
const std::string kBlocksFile = kNames.relative(kNames.blocksPath());
constexpr std::size_t kBlockNameBytes = 40;  // NUL-terminated in the record
// Heading ids step through the top byte. A block under a heading shares that byte, which
// kHeadingMask picks out; for example, heading 0x2000000 holds blocks 0x2000001 and up.
constexpr std::int32_t kHeadingStep = 0x1000000;
constexpr std::int32_t kHeadingMask = static_cast<std::int32_t>(0xFF000000);

// Clients hold at most the end a folder's file had when they took it, so one second past it
// makes the change new to all of them; the end of a client's own folder, which it took from
// its server, stays below any later end of the server. A new file starts at 1, which a
// client that never asked (begin 0) takes as new.
std::uint32_t nextEnd(bool existed, std::uint32_t oldEnd) { return existed ? oldEnd + 1 : 1; }

ByteBuffer payloadOf(std::uint32_t begin, std::uint32_t end) {
  ByteBuffer payload;
  payload.appendU32(begin);
  payload.appendU32(end);
  return payload;
}

bool stageCodeList(StagedFolder& folder, const MarketWideChanges& changes,
                   const std::function<void(const std::string&)>& warn, std::string& error) {
  const std::string path = folder.stageCopy(kCodeListFile);
  CodeList list(nullptr);
  // When there is no staged copy or it fails to load, the list starts empty with existed false, so
  // its end becomes 1.
  const bool existed = !path.empty() && list.load(path);
  std::map<StockId, std::string> entries;
  for (int i = 0; i < list.count(); ++i) entries[list.idAt(i)] = list.nameOf(list.idAt(i));
  // Imported names are laid over the held entries, so an import renames stocks it names.
  for (const auto& [id, name] : changes.names) entries[id] = name;
  // A stock with bars and no known name is listed under its bare code as its name, with a warning.
  for (StockId id : changes.stocksWithBars) {
    if (entries.count(id)) continue;
    const std::string code = marketLettersText(id) + codeText(id);
    warn(code + ": no name known; its code stands for it in the code list");
    entries[id] = codeText(id);
  }
  // Entries come from a map, so the payload is sorted by stock id.
  ByteBuffer payload = payloadOf(list.dataBegin(), nextEnd(existed, list.dataEnd()));
  for (const auto& [id, name] : entries) {
    CodeListEntry entry{};
    entry.id = id;
    // Cut at a whole GBK character, so a two-byte character is never split at the end of the name
    // field.
    const std::string fitted = fitGbk(name, sizeof entry.name);
    std::memcpy(entry.name, fitted.data(), fitted.size());
    appendRecord(payload.bytes(), entry);
  }
  PreparedSource source(std::move(payload));
  // An empty staged path is checked only here, after the payload is built; any of the three steps
  // failing fails the import.
  if (path.empty() || !list.update(source) || !list.save()) {
    error = "cannot write the code list";
    return false;
  }
  return true;
}

QuoteTableRow rowOf(StockId id, const QuoteSeed& seed) {
  const KBar& bar = seed.last;
  return QuoteTableRow{bar.time,           id,       bar.close, bar.volume, bar.amount,
                       seed.previousClose, bar.open, bar.high,  bar.low};
}

bool stageQuoteTable(StagedFolder& folder, const MarketWideChanges& changes, std::string& error) {
  const std::string path = folder.stageCopy(kQuoteTableFile);
  QuoteTable table;
  const bool existed = !path.empty() && table.load(path);
  std::map<StockId, QuoteTableRow> rows;
  table.forEachRow([&rows](const QuoteTableRow& row) { rows[row.id] = row; });
  for (const auto& [id, seed] : changes.quotes) {
    // A row of a later day than the stock's last bar (a live session's) stays.
    auto held = rows.find(id);
    // dateKey compares days, not times, so a newer row on the same day as the last bar is still
    // replaced.
    if (held != rows.end() && dateKey(held->second.time) > dateKey(seed.last.time)) continue;
    rows[id] = rowOf(id, seed);
  }
  // Not before its newest row, or the server would count the table new at every request.
  std::uint32_t end = nextEnd(existed, static_cast<std::uint32_t>(table.lastTime()));
  // For example, if the old end plus one lies below a row's time, the end rises to that row's
  // time.
  for (const auto& [id, row] : rows) end = std::max(end, static_cast<std::uint32_t>(row.time));
  ByteBuffer payload = payloadOf(static_cast<std::uint32_t>(table.firstTime()), end);
  for (const auto& [id, row] : rows) appendRecord(payload.bytes(), toWire(row));
  if (path.empty() || !table.feed(0, &payload) || !table.save(path)) {
    error = "cannot write the quote table";
    return false;
  }
  return true;
}

bool stageExRights(StagedFolder& folder, const MarketWideChanges& changes, std::string& error) {
  const std::string path = folder.stageCopy(kExRightsFile);
  ExRightsManager manager;
  const bool existed = !path.empty() && manager.load(path);
  // all is keyed by stock. Only stocks the import touches are rebuilt; every other stock's events
  // go back as they were held.
  auto all = manager.allEvents();
  for (const auto& [id, imported] : changes.events) {
    std::map<std::int32_t, ExRightsRecord> byDate;
    // Held events go in first and imported ones after, so an imported event replaces a held one of
    // the same date; the map keeps the list in date order.
    for (const ExRightsRecord& held : all[id]) byDate[held.date] = held;
    for (const auto& [date, event] : imported) byDate[date] = event;
    auto& list = all[id];
    list.clear();
    for (const auto& [date, event] : byDate) list.push_back(event);
  }
  ByteBuffer payload = payloadOf(manager.dataBegin(), nextEnd(existed, manager.dataEnd()));
  // Every stock is sent, not just changed ones, each as its header followed by its records.
  for (const auto& [id, list] : all) {
    const ExRightsHeader header = exRightsHeaderOf(id);
    payload.append(header.data(), header.size());
    appendRecords(payload.bytes(), std::span<const ExRightsRecord>(list));
  }
  manager.merge(&payload);
  if (path.empty() || !manager.save(path)) {
    error = "cannot write the ex-rights events";
    return false;
  }
  return true;
}

// Imported blocks replace the members of a block of the same name (under the same
// heading when a group is named) or come in as new blocks under their group's heading.
BlockData mergedBlocks(const BlockData& held, const std::vector<ImportedBlock>& imported) {
  BlockData out = held;
  // Finds a heading by name, or adds one a step above the highest heading id. For example, with
  // headings 0x1000000 and 0x2000000, a new heading gets 0x3000000; with none, it gets 0x1000000.
  auto headingNamed = [&out](const std::string& name) -> std::int32_t {
    std::int32_t last = 0;
    for (const BlockRecord& record : out.blocks) {
      if (!isBlockHeading(record.id)) continue;
      if (record.name == name) return record.id;
      last = std::max(last, record.id);
    }
    const std::int32_t id = last + kHeadingStep;
    out.blocks.push_back({id, name});
    return id;
  };
  for (const ImportedBlock& block : imported) {
    // Cut to 39 bytes, leaving room for the record's terminating NUL, before comparing, so a long
    // name matches its stored, cut form.
    const std::string name = fitGbk(block.name, kBlockNameBytes - 1);
    std::optional<std::int32_t> heading;
    if (!block.group.empty()) heading = headingNamed(fitGbk(block.group, kBlockNameBytes - 1));
    std::optional<std::int32_t> id;
    for (const BlockRecord& record : out.blocks) {
      if (isBlockHeading(record.id) || record.name != name) continue;
      // Without a group, the first block of that name under any heading matches.
      if (!heading || (record.id & kHeadingMask) == *heading) {
        id = record.id;
        break;
      }
    }
    if (!id) {
      // A new block with no group goes under the default group heading, which is created if it
      // does not exist.
      const std::int32_t under = heading ? *heading : headingNamed(defaultBlockGroup());
      std::int32_t last = under;
      for (const BlockRecord& record : out.blocks)
        if ((record.id & kHeadingMask) == under) last = std::max(last, record.id);
      // One past the highest id under the heading; the first block under heading 0x3000000 gets
      // 0x3000001.
      id = last + 1;
      out.blocks.push_back({*id, name});
    }
    // An imported block's members replace that block's held members rather than adding to them.
    std::erase_if(out.members, [&](const BlockMember& member) { return member.block == *id; });
    for (StockId stock : block.members) out.members.push_back({stock, *id});
  }
  return out;
}

bool stageBlocks(StagedFolder& folder, const MarketWideChanges& changes, std::string& error) {
  const std::string path = folder.stageCopy(kBlocksFile);
  BlockManager manager;
  const bool existed = !path.empty() && manager.load(path);
  const BlockData blocks = mergedBlocks(*manager.data(), changes.blocks);
  const std::uint32_t end = nextEnd(existed, manager.dataEnd());
  // Begin and end are both the new end.
  ByteBuffer payload = payloadOf(end, end);
  // Layout: the block count, then each block's id and 40-byte name, then the member count, then
  // each member's stock and block.
  appendLE(payload.bytes(), static_cast<std::int32_t>(blocks.blocks.size()));
  for (const BlockRecord& block : blocks.blocks) {
    appendLE(payload.bytes(), block.id);
    char name[kBlockNameBytes] = {};
    std::memcpy(name, block.name.data(), std::min(block.name.size(), kBlockNameBytes - 1));
    payload.append(name, sizeof name);
  }
  appendLE(payload.bytes(), static_cast<std::int32_t>(blocks.members.size()));
  for (const BlockMember& member : blocks.members) {
    appendLE(payload.bytes(), member.stock);
    appendLE(payload.bytes(), member.block);
  }
  const std::size_t expected = payload.size();
  PreparedSource source(std::move(payload));
  // The manager tells a failed write only by leaving the file as it was.
  std::error_code sizeError;
  // The file's size must equal the payload's size, and a size that cannot be read also counts as a
  // failure.
  const bool written =
      !path.empty() && manager.update(source) && std::filesystem::file_size(path, sizeError) == expected;
  if (!written || sizeError) {
    error = "cannot write the blocks";
    return false;
  }
  return true;
}

}  // namespace

// The heading that blocks without a group go under, converted to GBK as the stored names are.
std::string defaultBlockGroup() { return utf8ToGbk("导入板块"); }

std::string fitGbk(const std::string& gbk, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < gbk.size()) {
    // A byte of 0x81 or above that has a byte after it starts a two-byte GBK character, so end
    // moves by whole characters. For example, with maxBytes 3 and two two-byte characters, only
    // the first fits and 2 bytes are kept.
    const std::size_t step = static_cast<unsigned char>(gbk[end]) >= 0x81 && end + 1 < gbk.size() ? 2 : 1;
    if (end + step > maxBytes) break;
    end += step;
  }
  return gbk.substr(0, end);
}

std::set<StockId> stocksMissingFrom(const std::string& codeListPath, const MarketWideChanges& changes) {
  CodeList list(nullptr);
  list.load(codeListPath);
  std::set<StockId> missing;
  // A stock counts as missing when the list gives no code for it. Both stocks with bars and stocks
  // with imported names are checked, and the set keeps each stock once.
  auto consider = [&](StockId id) {
    if (list.codeOf(id).empty()) missing.insert(id);
  };
  for (StockId id : changes.stocksWithBars) consider(id);
  for (const auto& entry : changes.names) consider(entry.first);
  return missing;
}

bool stageMarketWideFiles(StagedFolder& folder, const MarketWideChanges& changes,
                          const std::function<void(const std::string&)>& warn, std::string& error) {
  // Each file is staged only when the changes touch it.
  if (!changes.quotes.empty() && !stageQuoteTable(folder, changes, error)) return false;
  if (!changes.events.empty() && !stageExRights(folder, changes, error)) return false;
  if (!changes.blocks.empty() && !stageBlocks(folder, changes, error)) return false;
  // Last, so that the code list names no stock whose files are not in place yet.
  if ((!changes.names.empty() || !changes.stocksWithBars.empty()) && !stageCodeList(folder, changes, warn, error))
    return false;
  return true;
}

}  // namespace ostrel
