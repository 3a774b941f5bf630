// The sector panel (板): the frame and captions of the list of blocks that hold the stock.
// The list itself is a widget of the host placed at sectorListRect.
#include "platform/TextCodec.h"
#include "views/side/SidePanelParts.h"

namespace ostrel {
namespace side {
namespace {

constexpr int kCaptionLine = 22;
constexpr int kCaptionRow = 5;
constexpr int kCountCaptionX = 212;
constexpr int kRowHeight = 18;
constexpr int kBlockColumnWidth = 210;
constexpr int kRowInset = 2;
constexpr Color kSelectedRow{80, 80, 80};
constexpr Color kBlockText{255, 255, 255};
constexpr Color kCountText{0, 255, 255};

// The rows as the list shows them after a rebuild, first row selected. In the window the
// list widget lies over them; a headless paint shows them this way.
void drawSectorRows(Canvas& canvas, Rect list, const std::vector<SectorEntry>& entries) {
  CanvasStateSaver saver(canvas);
  canvas.clipTo(list);
  int y = list.top;
  for (std::size_t i = 0; i < entries.size() && y < list.bottom; ++i, y += kRowHeight) {
    if (i == 0) canvas.fillRect(Rect{list.left, y, list.right, y + kRowHeight}, kSelectedRow);
    const TextAlign centred{HAlign::Left, VAlign::Center};
    canvas.drawText(Rect{list.left + kRowInset, y, list.left + kBlockColumnWidth - kRowInset, y + kRowHeight}, entries[i].text,
                    kSong12, kBlockText, centred);
    canvas.drawText(Rect{list.left + kBlockColumnWidth + kRowInset, y, list.right - kRowInset, y + kRowHeight}, entries[i].count,
                    kSong12, kCountText, centred);
  }
}

}  // namespace

void drawSectorPanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  const int h = drawCommonFrame(canvas, column, side);
  const int T = column.top + h + 1;
  const Color frame = chartPalette().frame;
  canvas.frameRect(Rect{column.left, T, column.right, column.bottom}, frame);
  canvas.drawLine({column.left, T + kCaptionLine}, {column.right - 1, T + kCaptionLine}, Pen{frame});
  textAt(canvas, column.left + 4, T + kCaptionRow, "所属板块", kSong14, kCaptionText);
  textAt(canvas, column.left + kCountCaptionX, T + kCaptionRow, "家数", kSong14, kCaptionText);
  drawSectorRows(canvas, sectorListRect(column, side.data.quote.info.id), side.data.sectors);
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
