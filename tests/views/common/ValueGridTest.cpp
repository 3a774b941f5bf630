/*
 * Checks the value grid: `niceGridStep` picks a step for a value range, and `valueGridLayout`
 * scales it so lines fall 30 to 60 px apart. `drawValueGrid` draws the frame, the top strip line
 * and dotted lines with right-aligned labels, all observed through `RecordingCanvas`, which
 * records each canvas call. Degenerate input makes the drawing return false, with nothing drawn or
 * only the frame and strip line.
 */
#include "views/common/ValueGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "views/common/ChartPalette.h"
#include "gfx/RecordingCanvas.h"

namespace ostrel {
namespace {

constexpr Color kLabel{230, 230, 230};  // any colour: the labels take it

using Kind = CanvasCall::Kind;

TEST(ValueGrid, NiceStepByRange) {
  struct Case {
    double range;
    double step;
  };
  // Finite ranges up to 1e9 map to multiples of 5 by powers of ten, such as 2.4 to 0.5 and 999 to
  // 50. The step never drops below 0.00005, even for 0 or a negative range, while a range above
  // 1e9, NaN or infinity gives 0.
  const Case cases[] = {{0.0005, 0.00005}, {0.001, 0.00005}, {0.0011, 0.0005}, {0.05, 0.005}, {1, 0.05},
                        {2.4, 0.5},        {100, 5},         {999, 50},        {1e4, 500},   {1e6, 50000},
                        {1e9, 5e7},        {1.0001e9, 0},    {0, 0.00005},     {-3, 0.00005}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(niceGridStep(c.range), c.step) << "range " << c.range;
  EXPECT_EQ(niceGridStep(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(niceGridStep(std::numeric_limits<double>::infinity()), 0);
}

TEST(ValueGrid, SpacingAdjustsTheStepIntoThirtyToSixtyPixels) {
  struct Case {
    int height;
    double upper;
    double step;
  };
  // For example, 430 px over 0 to 2 puts 0.5 at 107.5 px. Shrinking by 0.05 down to 0.25 gives
  // 53.75 px. For 100 px, growing to 0.75 gives 31.25 px.
  const Case cases[] = {
      {269, 2.4, 0.5},  // 56 px per 0.5: kept
      {430, 2, 0.25},   // 107.5 px: shrinks by tenths of the base step
      {100, 2.4, 0.75}, // 20.8 px: grows by tenths
  };
  for (const Case& c : cases) {
    ValueGridLayout layout = valueGridLayout({0, 0, 300, c.height}, 0, 0, 0, c.upper, 2);
    ASSERT_TRUE(layout.complete);
    EXPECT_NEAR(layout.step, c.step, 1e-9) << "height " << c.height;
    EXPECT_GE(layout.spacing, 30);
    EXPECT_LE(layout.spacing, 60);
  }
}

TEST(ValueGrid, TallAreaStopsAtATenthOfTheBaseStep) {
  // Even a tenth of the step is more than 60 px apart here; the step must not reach zero.
  ValueGridLayout layout = valueGridLayout({0, 0, 100, 20000}, 0, 0, 0, 0.0011, 2);
  ASSERT_TRUE(layout.complete);
  EXPECT_NEAR(layout.step, 0.00005, 1e-12);
  EXPECT_EQ(layout.lines.size(), 21u);
}

TEST(ValueGrid, MainChartGridDrawsFrameStripLineAndLabelledLines) {
  RecordingCanvas canvas;
  const Rect area{72, 0, 500, 300};
  // The 300 px area less strips of 17 and 14 leaves 269 px for 9.9 to 12.3. The step is therefore
  // 0.5, about 56 px.
  ASSERT_TRUE(drawValueGrid(canvas, area, 17, 14, 9.9, 12.3, 2, kLabel));

  const ChartPalette& palette = chartPalette();
  std::vector<CanvasCall> frames = canvas.callsOf(Kind::FrameRect);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].rect, area);
  EXPECT_EQ(frames[0].color, palette.frame);

  // 10.00 lies within half a spacing of the bottom strip and is left out.
  std::vector<CanvasCall> lines = canvas.callsOf(Kind::Line);
  std::vector<CanvasCall> labels = canvas.callsOf(Kind::Text);
  // The first line, at y 17, is the top strip's. The others follow 286 − (v − 9.9) × 269 / 2.4, so
  // 10.5 gives 218.75, rounded to 219.
  const int expectedY[] = {17, 219, 163, 107, 51};
  const char* expectedText[] = {"10.50", "11.00", "11.50", "12.00"};
  ASSERT_EQ(lines.size(), 5u) << canvas.describe();
  ASSERT_EQ(labels.size(), 4u) << canvas.describe();
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].points[0], (Point{72, expectedY[i]}));
    EXPECT_EQ(lines[i].points[1], (Point{499, expectedY[i]}));
    EXPECT_EQ(lines[i].pen, (Pen{palette.frame, 1, LineStyle::Dotted}));
  }
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].text, expectedText[i]);
    // Labels end 2 px left of the area and are centred on their line, top 7 px above it.
    EXPECT_EQ(labels[i].rect.right, 70);
    EXPECT_EQ(labels[i].rect.top, expectedY[i + 1] - 7);
    EXPECT_EQ(labels[i].align.horizontal, HAlign::Right);
    EXPECT_EQ(labels[i].font, (Font{FontFace::Song, 12, kFontWeightNormal}));
    EXPECT_EQ(labels[i].color, kLabel);
  }
}

// Grid values here are multiples of the step. So 1500, 150 and 50.4 fall within half a spacing of
// the bottom, and the next value gives the first label. The decimals shown are none at 1500, one
// at 150, and the passed count at 50 and −5.
TEST(ValueGrid, LabelDecimalsDropForLargeLowerValues) {
  struct Case {
    double lower;
    double upper;
    int decimalsPassed;
    const char* firstLabel;
  };
  // 260 px over a range of 100 (or 10) gives a step of 12 (or 1.2); the lowest grid value
  // sits too close to the bottom and is left out.
  const Case cases[] = {
      {1500, 1600, 2, "1512"},
      {150, 160, 2, "151.2"},
      {50, 60, 2, "51.60"},
      {-5, 5, 3, "-3.600"},
  };
  for (const Case& c : cases) {
    RecordingCanvas canvas;
    ASSERT_TRUE(drawValueGrid(canvas, {80, 0, 400, 260}, 0, 0, c.lower, c.upper, c.decimalsPassed, kLabel));
    std::vector<CanvasCall> labels = canvas.callsOf(Kind::Text);
    ASSERT_FALSE(labels.empty()) << c.lower;
    EXPECT_EQ(labels[0].text, c.firstLabel) << canvas.describe();
  }
}

TEST(ValueGrid, NothingOrOnlyTheFrameForDegenerateInput) {
  struct Case {
    const char* name;
    Rect area;
    int topStrip;
    int bottomStrip;
    double lower;
    double upper;
    // Every case returns false. Empty or inverted ranges still draw the frame and the top strip
    // line.
    size_t calls;  // 0: nothing; 2: frame and top-strip line only
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"range above 1e9", {0, 0, 100, 100}, 0, 0, 0, 2e9, 0},
      {"top strip fills the area", {0, 0, 100, 20}, 20, 0, 0, 1, 0},
      {"strips leave no height", {0, 0, 100, 30}, 20, 10, 0, 1, 0},
      {"NaN bound", {0, 0, 100, 100}, 0, 0, nan, 1, 0},
      {"empty range", {0, 0, 100, 100}, 20, 0, 0, 0, 2},
      {"inverted range", {0, 0, 100, 100}, 20, 0, 5, 4, 2},
  };
  for (const Case& c : cases) {
    RecordingCanvas canvas;
    EXPECT_FALSE(drawValueGrid(canvas, c.area, c.topStrip, c.bottomStrip, c.lower, c.upper, 2, kLabel)) << c.name;
    EXPECT_EQ(canvas.calls().size(), c.calls) << c.name << "\n" << canvas.describe();
  }
}

}  // namespace
}  // namespace ostrel
