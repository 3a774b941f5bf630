// The cost layers panel (势): the chip distribution as it stood 5, 10, 20, 30 and 60 bars
// before the cursor bar, each drawn as a filled area with a white outline and listed in a
// legend with the share of its chips still held.
#include <vector>

#include "views/side/SidePanelChipGeometry.h"
#include "views/side/SidePanelParts.h"

namespace ostrel::side {
namespace {

constexpr Color kLayerColours[kCostLayerCount] = {{255, 0, 0}, {255, 0, 128}, {255, 128, 0}, {255, 128, 128}, {255, 255, 0}};
constexpr int kLegendLeft = 30;
constexpr int kLegendRight = 170;
constexpr int kLegendTopRise = 105;  // the first box's top above the column bottom
constexpr int kLegendBoxHeight = 16;
constexpr int kDateX = 30;
constexpr int kDateRise = 20;

void drawLayer(Canvas& canvas, Rect column, const ChipScene& scene, const ChipDistribution& chips, Color colour) {
  const ChipBuckets& buckets = chips.buckets;
  const Pen pen{colour};
  std::vector<Point> outline;
  for (std::size_t k = 0; k < buckets.prices.size(); ++k) {
    const int y = scene.y(buckets.prices[k]);
    if (!(column.top + 1 < y && y < column.bottom - 2)) continue;
    const int xEnd = static_cast<int>(kChipScale / chips.totalVolume * static_cast<double>(buckets.volumes[k]) * column.width() +
                                      column.left);
    // Rows down to y from just above the previous bucket's row, so the layer is filled.
    const int from = outline.empty() ? y : outline.back().y - 1;
    for (int j = from; j >= y; --j) canvas.drawLine({column.left + 2, j}, {xEnd, j}, pen);
    outline.push_back({xEnd, y});
  }
  if (!outline.empty()) canvas.drawPolyline(outline, Pen{kWhite});
}

}  // namespace

void drawCostLayersPanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  drawHeaderFrame(canvas, column, side);
  const ChipScene& scene = side.chips;
  int boxTop = column.bottom - kLegendTopRise;
  for (int k = 0; k < kCostLayerCount; ++k) {
    const std::optional<ChipDistribution>& chips = side.costLayers[k];
    const Color colour = kLayerColours[k];
    if (drawable(chips) && scene.lower > 0) drawLayer(canvas, column, scene, *chips, colour);
    const Rect box{column.left + kLegendLeft, boxTop, column.left + kLegendRight, boxTop + kLegendBoxHeight};
    canvas.fillRect(box, colour);
    canvas.frameRect(box, colour);
    const double remain = chips ? chips->remainRatio : 0.0;
    textAt(canvas, box.left + 5, box.top + 2, formatInt("%d日前成本", kCostLayerBacks[k]) + format("%.1f%%", remain * 100.0),
           kSong12, kWhite);
    boxTop += kLegendBoxHeight;
  }
  if (scene.end >= 0)
    textAt(canvas, column.left + kDateX, column.bottom - kDateRise, dateWithWeekday(scene.endTime), kSong12,
           chartPalette().text);
}

}  // namespace ostrel::side
