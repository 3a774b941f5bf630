/*
 * Checks the geometry of one bar slot and the zoom ladder. `candleBodyWidth` maps each ladder
 * pitch to a body width, and an off-ladder pitch gets the width of the ladder pitch below it.
 * `barSlot` places a bar by its index at a given pitch. `zoomIn` and `zoomOut` move one step along
 * the 22 ladder pitches, stay put at either end, and send any off-ladder pitch to 10.
 */
#include "views/common/BarGeometry.h"

#include <gtest/gtest.h>

#include "views/kline/ZoomLadder.h"

namespace ostrel {
namespace {

TEST(BarGeometry, BodyWidthFollowsTheLadderPairs) {
  struct Case {
    int pitch;
    int body;
  };
  // Ladder pitches come in pairs that share a width, such as 4 and 5 giving 3, or 39 and 43 giving
  // 35. For example 8 falls back to 7's width of 5, and 60 falls back to 43's width of 35.
  const Case cases[] = {{1, 1},   {2, 1},   {4, 3},   {5, 3},   {6, 5},   {7, 5},   {9, 7},   {10, 7},
                        {13, 11}, {15, 11}, {17, 15}, {19, 15}, {21, 19}, {23, 19}, {25, 23}, {27, 23},
                        {29, 25}, {31, 25}, {33, 29}, {35, 29}, {39, 35}, {43, 35},
                        // off the ladder: the width of the ladder pitch below
                        {3, 1},   {8, 5},   {11, 7},  {0, 1},   {60, 35}};
  for (const Case& c : cases) EXPECT_EQ(candleBodyWidth(c.pitch), c.body) << "pitch " << c.pitch;
}

TEST(BarGeometry, SlotAtDefaultPitch) {
  // With bar 3 at x0 130 = 100 + 3 × 10, the default pitch is 10. The body is 7 wide, ending at
  // 137, and its centre lies at 3 = 7 / 2 past x0.
  BarSlot slot = barSlot(100, 3, kDefaultBarPitch);
  EXPECT_EQ(slot.x0, 130);
  EXPECT_EQ(slot.right(), 140);
  EXPECT_EQ(slot.bodyWidth, 7);
  EXPECT_EQ(slot.bodyRight(), 137);
  EXPECT_EQ(slot.centre() - slot.x0, 3);
}

TEST(ZoomLadder, StepsAndEnds) {
  std::span<const int> ladder = zoomLadder();
  ASSERT_EQ(ladder.size(), 22u);
  for (size_t i = 0; i + 1 < ladder.size(); ++i) {
    EXPECT_EQ(zoomIn(ladder[i]), ladder[i + 1]);
    EXPECT_EQ(zoomOut(ladder[i + 1]), ladder[i]);
  }
  EXPECT_EQ(zoomIn(43), 43);
  EXPECT_EQ(zoomOut(1), 1);
  for (int offLadder : {0, 3, 8, 11, 44, -5}) {
    EXPECT_FALSE(isOnZoomLadder(offLadder));
    EXPECT_EQ(zoomIn(offLadder), 10) << offLadder;
    EXPECT_EQ(zoomOut(offLadder), 10) << offLadder;
  }
}

}  // namespace
}  // namespace ostrel
