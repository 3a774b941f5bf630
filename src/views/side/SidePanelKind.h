#pragma once
// What the 280-pixel side column of a chart shows. The numbers are the ones stored and
// posted between views, so they stay fixed.
namespace ostrel {

enum class SidePanelKind : int {
  Chips = 1,          // 本
  CostLayers = 2,     // 势
  Sectors = 9,        // 板
  None = 10,          // no column
  Ticks = 11,         // 笔
  PriceTable = 12,    // 价
  Finance = 13,       // 财
  BigOrders = 14,     // 单
  Diagnosis = 15,
  IntradayChips = 16, // 筹
};

}  // namespace ostrel
