/*
 * Builds the wizard's search entries from the stock list, the formula library, fixed quick and
 * tool commands, and the sector blocks, marking each entry's data word with the bit of its kind.
 * It then answers substring searches over the entries' keys. The constructor sorts the entries
 * once by key length and key, so match needs only a counting sort by match position to give the
 * listed order. wizardItemKind and wizardCommandOf read the kind bits back to choose the
 * notification Enter sends, and strip them from the value.
 */
#include "views/lists/KeyboardWizardIndex.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "market/Pinyin.h"
#include "platform/CommandNumbers.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// Each number is both the entry's key, printed with at least two digits, and the value sent with
// the quick-command notification.
constexpr QuickCommand kQuickCommands[] = {
    {60, "深沪A涨幅排名"}, {61, "沪A涨幅排名"}, {63, "深A涨幅排名"}, {69, "中小企业涨幅排名"}, {612, "创业板涨幅排名"},
    {92, "5分钟线"},       {93, "15分钟线"},    {94, "30分钟线"},    {95, "60分钟线"},          {96, "日线"},
    {97, "周线"},          {98, "月线"},        {99, "年线"},
    // The intraday page with 1, 2, 4, 6 or 9 charts: 80 + the chart count.
    {81, "即时分析1窗口"}, {82, "即时分析2窗口"}, {84, "即时分析4窗口"}, {86, "即时分析6窗口"}, {89, "即时分析9窗口"},
};

// The K-line chart's own tools, typed by the pinyin initials of their names; Enter hands
// the command to the chart.
struct ToolCommand {
  int command;
  const char* key;
  const char* text;
};
// These command numbers travel in the same command-bit word as the quick commands, under letter
// keys instead of numbers.
constexpr ToolCommand kToolCommands[] = {
    {cmd::kDrawingToolbar, "HXGJ", "画线工具"},
    {cmd::kIntervalStats, "QJTJ", "区间统计"},
};

constexpr const char* kCompositeCode = "1A0001";
// The composite gets this second key besides its own code.
constexpr const char* kCompositeKey = "000001";  // the composite is typed as its usual number
constexpr const char* kFormulaSuffix = "-指标";
constexpr const char* kBlockSuffix = "[板块]";
constexpr std::uint32_t kFormulaValueMask = ~kWizardFormulaBit;
// Command and block masks keep only the bits below their own kind bit, which also clears every
// higher kind bit; the formula mask clears only the top bit.
constexpr std::uint32_t kCommandValueMask = kWizardCommandBit - 1;
constexpr std::uint32_t kBlockValueMask = kWizardBlockBit - 1;

std::string twoDigits(int number) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", number);
  return buffer;
}

}  // namespace

WizardItemKind wizardItemKind(std::uint32_t data) {
  // The bits are tested from the top, so a word with several kind bits takes the highest one's
  // kind.
  if (data & kWizardFormulaBit) return WizardItemKind::Formula;
  if (data & kWizardCommandBit) return WizardItemKind::Command;
  if (data & kWizardBlockBit) return WizardItemKind::Block;
  return WizardItemKind::Stock;
}

const char* wizardItemKindName(WizardItemKind kind) {
  switch (kind) {
    case WizardItemKind::Formula: return "formula";
    case WizardItemKind::Command: return "command";
    case WizardItemKind::Block: return "block";
    default: return "stock";
  }
}

WizardCommand wizardCommandOf(std::uint32_t data) {
  switch (wizardItemKind(data)) {
    case WizardItemKind::Formula: return {notification::kSelectFormula, data & kFormulaValueMask};
    case WizardItemKind::Command: return {notification::kQuickCommand, data & kCommandValueMask};
    case WizardItemKind::Block: return {notification::kShowBlock, data & kBlockValueMask};
    // A stock's data is its StockId, sent whole.
    default: return {notification::kOpenStock, data};
  }
}

std::span<const QuickCommand> quickCommands() { return kQuickCommands; }

WizardIndex::WizardIndex(std::vector<WizardEntry> entries) : entries_(std::move(entries)) {
  // stable_sort keeps entries with equal keys in the order they were added, which is the order
  // buildWizardIndex appends them in.
  std::stable_sort(entries_.begin(), entries_.end(), [](const WizardEntry& a, const WizardEntry& b) {
    if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
    return a.key < b.key;
  });
  for (const WizardEntry& entry : entries_) longestKey_ = std::max(longestKey_, entry.key.size());
}

std::vector<const WizardEntry*> WizardIndex::match(std::string_view text) const {
  const std::size_t start = text.find_first_not_of(' ');
  std::vector<const WizardEntry*> found;
  // Empty text, or text of only blanks, matches nothing.
  if (start == std::string_view::npos) return found;
  text.remove_prefix(start);

  // The entries are already in key-length and key order, so a counting sort by the
  // position of the match gives the whole order in one more pass.
  struct Hit {
    std::uint32_t position;
    std::uint32_t entry;
  };
  std::vector<Hit> hits;
  // A match position is always less than its key's length, which is at most longestKey_, so
  // longestKey_ + 1 counters cover every position.
  std::vector<std::uint32_t> perPosition(longestKey_ + 1, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Only the first occurrence in each key counts.
    const std::size_t at = entries_[i].key.find(text);
    if (at == std::string::npos) continue;
    hits.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(i)});
    ++perPosition[at];
  }
  std::uint32_t next = 0;
  // Turns the counts into starting slots: counts 2, 0, 3 become starts 0, 2, 2.
  for (std::uint32_t& slot : perPosition) {
    const std::uint32_t count = slot;
    slot = next;
    next += count;
  }
  found.resize(hits.size());
  // Filling slots in entry order keeps the constructor's sort within each position.
  for (const Hit& hit : hits) found[perPosition[hit.position]++] = &entries_[hit.entry];
  return found;
}

std::vector<WizardEntry> stockEntries(const CodeList& codes) {
  std::vector<WizardEntry> entries;
  const int count = codes.count();
  // A stock has at least its code entry, and usually pinyin keys besides it.
  entries.reserve(static_cast<std::size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    const StockId id = codes.idAt(i);
    const std::string code = codes.codeOf(id);
    const std::string name = gbkToUtf8(codes.nameOf(id));
    entries.push_back({code, code + " " + name, id});
    // Each key the pinyin expands to gets its own entry, all pointing at the same stock.
    for (std::string& key : expandPinyinPattern(codes.pinyinOf(id)))
      if (!key.empty()) entries.push_back({key, key + " " + name, id});
    if (code == kCompositeCode) entries.push_back({kCompositeKey, std::string(kCompositeKey) + " " + name, id});
  }
  return entries;
}

std::vector<WizardEntry> formulaEntries(FormulaLibrary& library) {
  std::vector<WizardEntry> entries;
  // The hold spans the whole walk over order() and findById.
  FormulaLibraryHold hold(library);
  std::set<int> seen;
  for (const auto& [id, displayName] : library.order()) {
    // A formula listed twice in the order is indexed once, and an id the library cannot find is
    // skipped.
    if (!seen.insert(id).second) continue;
    const FormulaDefinition* definition = library.findById(id);
    if (!definition) continue;
    const std::string tail = " " + utf16ToUtf8(definition->description) + kFormulaSuffix;
    const std::uint32_t data = static_cast<std::uint32_t>(id) | kWizardFormulaBit;
    // Each formula is found by its id with at least two digits and by its name, both showing its
    // description: id 7 gets the key "07".
    const std::string number = twoDigits(id);
    entries.push_back({number, number + tail, data});
    const std::string name = utf16ToUtf8(definition->name);
    entries.push_back({name, name + tail, data});
  }
  return entries;
}

std::vector<WizardEntry> quickCommandEntries() {
  std::vector<WizardEntry> entries;
  for (const QuickCommand& command : kQuickCommands) {
    const std::string number = twoDigits(command.number);
    entries.push_back({number, number + " " + command.text, static_cast<std::uint32_t>(command.number) | kWizardCommandBit});
  }
  for (const ToolCommand& tool : kToolCommands)
    entries.push_back({tool.key, std::string(tool.key) + " " + tool.text, static_cast<std::uint32_t>(tool.command) | kWizardCommandBit});
  return entries;
}

std::vector<WizardEntry> blockEntries(const BlockData& blocks) {
  std::vector<WizardEntry> entries;
  for (const BlockRecord& block : blocks.blocks) {
    // Heading records of the block list are not offered.
    if (isBlockHeading(block.id)) continue;
    const std::string display = gbkToUtf8(block.name) + kBlockSuffix;
    // The block id is cut to the bits below the block bit, so no kind bit is set by the id itself.
    const std::uint32_t data = (static_cast<std::uint32_t>(block.id) & kBlockValueMask) | kWizardBlockBit;
    // Keys come from the initials of at most kBlockNameLimit characters of the name, and every key
    // shares one display.
    for (std::string& key : expandPinyinPattern(pinyinInitialsUpTo(block.name, kBlockNameLimit)))
      if (!key.empty()) entries.push_back({key, display, data});
  }
  return entries;
}

WizardIndex buildWizardIndex(const CodeList* codes, FormulaLibrary* library, const BlockData* blocks) {
  std::vector<WizardEntry> entries;
  auto append = [&entries](std::vector<WizardEntry> more) {
    entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  // The append order decides how equal keys are listed: stocks first, then formulas, then
  // commands, then blocks.
  if (codes) append(stockEntries(*codes));
  if (library) append(formulaEntries(*library));
  append(quickCommandEntries());
  if (blocks) append(blockEntries(*blocks));
  return WizardIndex(std::move(entries));
}

}  // namespace ostrel
