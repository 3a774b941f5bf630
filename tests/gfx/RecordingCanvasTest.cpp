/*
 * Checks the recording canvas and its text helpers. Text is measured by a fixed per-character
 * rule. Every drawing call is logged with the draw op in force, and describe() renders the log as
 * text. alignTextBox places a measured text inside a box, and font faces resolve from their names.
 */
#include "gfx/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using Kind = CanvasCall::Kind;

TEST(RecordingCanvas, MeasuresByTheFixedRule) {
  RecordingCanvas canvas;
  Font song12{FontFace::Song, 12};
  // Five narrow characters at 6 px each give 30, and the height is always the font size.
  EXPECT_EQ(canvas.measureText("12.34", song12), (Size{30, 12}));
  // Wide characters take the full 12 px each.
  EXPECT_EQ(canvas.measureText("日线", song12), (Size{24, 12}));
  // Mixed text adds up per character: two narrow at 6 plus two wide at 12 make 36.
  EXPECT_EQ(canvas.measureText("(日线)", song12), (Size{36, 12}));
  // Empty text still reports the line height, with zero width.
  EXPECT_EQ(canvas.measureText("", song12), (Size{0, 12}));
  // Wrapped to 30 px: three characters of 12 fit two to a line.
  EXPECT_EQ(canvas.measureText("该股趋势", song12, 30), (Size{24, 24}));
}

TEST(RecordingCanvas, RecordsCallsWithTheDrawOpInForce) {
  RecordingCanvas canvas;
  canvas.fillRect({0, 0, 10, 10}, {8, 8, 8});
  canvas.save();
  canvas.setDrawOp(DrawOp::Xor);
  canvas.drawLine({1, 2}, {1, 9}, {{255, 255, 255}, 1, LineStyle::Solid});
  canvas.restore();
  canvas.drawLine({0, 4}, {9, 4}, {{128, 0, 0}, 1, LineStyle::Dotted});
  canvas.drawText(Point{5, 6}, "MA5", {FontFace::Song, 12}, {230, 230, 230});

  // restore brought back the op saved before setDrawOp, so the canvas ends on Copy.
  EXPECT_EQ(canvas.drawOp(), DrawOp::Copy);
  // Only the Xor line names its op, and the solid style is left out. The text entry spans its
  // measured size: "MA5" is 18 px wide, from x 5 to 23, and 12 high.
  EXPECT_EQ(canvas.describe(),
            "fillRect (0,0)-(10,10) #080808\n"
            "save\n"
            "setDrawOp xor\n"
            "line xor (1,2) (1,9) #FFFFFF w1\n"
            "restore\n"
            "line (0,4) (9,4) #800000 w1 dotted\n"
            "text (5,6)-(23,18) \"MA5\" 宋体 12 #E6E6E6\n");
  // callsOf keeps recording order, so index 0 is the first line drawn.
  EXPECT_EQ(canvas.callsOf(Kind::Line).at(0).op, DrawOp::Xor);
  EXPECT_EQ(canvas.callsOf(Kind::Line).at(1).pen.style, LineStyle::Dotted);
}

TEST(CanvasText, AlignsInTheBox) {
  struct Case {
    TextAlign align;
    Point topLeft;
  };
  const Rect box{10, 20, 110, 60};
  const Size text{30, 12};
  const Case cases[] = {
      {{HAlign::Left, VAlign::Top}, {10, 20}},
      {{HAlign::Center, VAlign::Center}, {45, 34}},
      {{HAlign::Right, VAlign::Bottom}, {80, 48}},
  };
  // Centre gives x = 10 + (100 − 30) / 2 = 45 and y = 20 + (40 − 12) / 2 = 34. Right and bottom
  // give 110 − 30 = 80 and 60 − 12 = 48.
  for (const Case& c : cases) EXPECT_EQ(alignTextBox(box, text, c.align), c.topLeft);
  // A right-aligned label still ends at the box's right edge when the box is too narrow.
  EXPECT_EQ(alignTextBox({0, 0, 8, 12}, text, {HAlign::Right}).x, -22);
}

TEST(FontTable, FaceNames) {
  EXPECT_EQ(fontFaceByName("宋体"), FontFace::Song);
  EXPECT_EQ(fontFaceByName("黑体"), FontFace::Hei);
  EXPECT_EQ(fontFaceByName("system"), FontFace::System);
  EXPECT_EQ(fontFaceByName("Arial"), FontFace::Arial);
  // A name outside the table yields nullopt rather than a default face.
  EXPECT_EQ(fontFaceByName("Courier"), std::nullopt);
}

}  // namespace
}  // namespace ostrel
