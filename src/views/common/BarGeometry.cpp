#include "views/common/BarGeometry.h"

namespace ostrel {
namespace {

// Ladder pitches in pairs with the body width they share.
struct BodyRow {
  int fromPitch;
  int bodyWidth;
};
constexpr BodyRow kBodyWidths[] = {
    {1, 1}, {4, 3}, {6, 5}, {9, 7}, {13, 11}, {17, 15}, {21, 19}, {25, 23}, {29, 25}, {33, 29}, {39, 35},
};

}  // namespace

int candleBodyWidth(int barPitch) {
  int width = 1;
  for (const BodyRow& row : kBodyWidths) {
    if (barPitch >= row.fromPitch) width = row.bodyWidth;
  }
  return width;
}

BarSlot barSlot(int areaLeft, int position, int barPitch) {
  return {areaLeft + position * barPitch, barPitch, candleBodyWidth(barPitch)};
}

}  // namespace ostrel
