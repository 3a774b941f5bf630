// The sector panel (板): the frame and captions of the list of blocks that hold the stock.
// The list itself is a widget of the host placed at sectorListRect.
#include "platform/TextCodec.h"
#include "views/SidePanelParts.h"

namespace ostrel {
namespace side {
namespace {

constexpr int kCaptionLine = 22;
constexpr int kCaptionRow = 5;
constexpr int kCountCaptionX = 212;

}  // namespace

void drawSectorPanel(Canvas& canvas, Rect column, SidePanelSource& source) {
  const int h = drawCommonFrame(canvas, column, source);
  const int T = column.top + h + 1;
  const Color frame = chartPalette().frame;
  canvas.frameRect(Rect{column.left, T, column.right, column.bottom}, frame);
  canvas.drawLine({column.left, T + kCaptionLine}, {column.right - 1, T + kCaptionLine}, Pen{frame});
  textAt(canvas, column.left + 4, T + kCaptionRow, "所属板块", kSong14, kCaptionText);
  textAt(canvas, column.left + kCountCaptionX, T + kCaptionRow, "家数", kSong14, kCaptionText);
}

}  // namespace side

std::vector<SectorEntry> sectorEntries(const BlockIndex& index, StockId stock) {
  constexpr std::size_t kMinTextBytes = 5;  // a bare two-character name (4 GBK bytes) is dropped
  constexpr std::int32_t kHeadingMask = ~0xFFFFFF;
  std::vector<SectorEntry> entries;
  auto list = index.blocksOfStock.find(stock);
  if (list == index.blocksOfStock.end()) return entries;
  for (std::int32_t id : list->second) {
    if (entries.size() == kMaxSectorRows) break;
    std::string text;  // GBK
    if (auto heading = index.headings.find(id & kHeadingMask); heading != index.headings.end())
      text = " " + heading->second + "-";
    if (auto block = index.blocks.find(id); block != index.blocks.end()) text += block->second.name;
    if (text.size() < kMinTextBytes) continue;
    std::string count;
    if (auto members = index.memberCount.find(id); members != index.memberCount.end()) count = std::to_string(members->second);
    entries.push_back({id, gbkToUtf8(text), count});
  }
  return entries;
}

}  // namespace ostrel
