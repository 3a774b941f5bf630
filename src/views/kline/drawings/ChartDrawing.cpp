/*
 * Keeps the fixed facts about each drawing tool in one table indexed by the tool's enum value.
 * These are its word in the drawing file, its toolbar caption and how many anchors it needs. It
 * also maps a period to the drawing family whose drawings show on it.
 */
#include "views/kline/drawings/ChartDrawing.h"

namespace ostrel {
namespace {

struct ToolNames {
  DrawingTool tool;
  std::string_view key;
  std::string_view caption;
  int anchors;
};
// Each row's position must equal its tool's enum value, because namesOf indexes the table
// directly. The anchor counts here are also what the drawing file parser requires.
constexpr ToolNames kTools[kDrawingToolCount] = {
    {DrawingTool::Segment, "segment", "线段", 2},      {DrawingTool::Ray, "ray", "射线", 2},
    {DrawingTool::Line, "line", "直线", 2},            {DrawingTool::Horizontal, "horizontal", "水平线", 1},
    {DrawingTool::Channel, "channel", "通道", 3},      {DrawingTool::Fibonacci, "fibonacci", "黄金分割", 2},
    {DrawingTool::GoldenTime, "golden-time", "周期线", 2}, {DrawingTool::Rectangle, "rectangle", "矩形", 2},
    {DrawingTool::ArrowUp, "arrow-up", "↑", 1},         {DrawingTool::ArrowDown, "arrow-down", "↓", 1},
    {DrawingTool::Text, "text", "文字", 1},
};

// The tool's enum value is the row index. A value outside 0 to 10 would read past the table.
const ToolNames& namesOf(DrawingTool tool) { return kTools[static_cast<int>(tool)]; }

}  // namespace

DrawingFamily drawingFamily(KPeriod period) {
  // Any minute period gives the Minute family; every other period gives Daily.
  return isMinutePeriod(static_cast<int>(period)) ? DrawingFamily::Minute : DrawingFamily::Daily;
}

int anchorCount(DrawingTool tool) { return namesOf(tool).anchors; }

std::string_view toolKey(DrawingTool tool) { return namesOf(tool).key; }

std::string_view toolCaption(DrawingTool tool) { return namesOf(tool).caption; }

// A linear search over all eleven keys; an unknown word gives nullopt, which makes the file parser
// refuse the line.
std::optional<DrawingTool> toolOfKey(std::string_view key) {
  for (const ToolNames& names : kTools)
    if (names.key == key) return names.tool;
  return std::nullopt;
}

}  // namespace ostrel
