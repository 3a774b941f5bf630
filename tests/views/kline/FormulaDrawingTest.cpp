#include "views/kline/FormulaDrawing.h"

#include <gtest/gtest.h>

#include "formula/FormulaEngine.h"
#include "views/common/ChartPalette.h"
#include "gfx/RecordingCanvas.h"

namespace ostrel {
namespace {

using Kind = CanvasCall::Kind;

constexpr Color kWhite{255, 255, 255}, kYellow{255, 255, 0}, kMagenta{255, 0, 255}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kCyan{0, 255, 255}, kRed{255, 0, 0};

// Six daily bars; closes 9, 12, 11, 14, 13, 16 and opens one away (odd bars rise).
std::vector<KBar> sixBars() {
  std::vector<KBar> bars(6);
  for (int i = 0; i < 6; ++i) {
    float open = 10.0f + static_cast<float>(i);
    float close = open + (i % 2 ? 1.0f : -1.0f);
    bars[i] = KBar{1274284800 + i * 86400, open, open + 2, open - 2, close, 100.0f * (i + 1), 1.5f};
  }
  return bars;
}

class FormulaDrawingTest : public ::testing::Test {
 public:
  // A pane 300 wide with 100 pixels of values below its title strip.
  static constexpr Rect kPane{100, 0, 400, 121};

  // Binds, computes over all bars and paints in pane mode with the cursor at cursorOffset.
  RecordingCanvas paint(std::u16string text, int cursorOffset = 5) {
    FormulaDefinition d;
    d.id = ++nextId;
    d.displayName = u"T";
    d.text = std::move(text);
    d.referenceValues = references;
    EXPECT_TRUE(instance->bind(d));
    FormulaData data;
    data.bars = &bars;
    instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
    EXPECT_TRUE(instance->compute());
    RecordingCanvas canvas;
    FormulaDrawArea area;
    area.rect = kPane;
    area.cursorOffset = cursorOffset;
    area.titleX = kPane.left;
    painter.draw(canvas, pictureOf(*instance), area);
    return canvas;
  }
  // The title items: texts in the title font (grid labels are smaller).
  static std::vector<std::string> texts(const RecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const auto& call : canvas.callsOf(Kind::Text))
      if (call.font.height == 14) out.push_back(call.text);
    return out;
  }
  static std::vector<CanvasCall> solidLines(const RecordingCanvas& canvas) {
    std::vector<CanvasCall> out;
    for (const auto& call : canvas.callsOf(Kind::Line))
      if (call.pen.style == LineStyle::Solid) out.push_back(call);
    return out;
  }

  FormulaEngine engine;
  std::unique_ptr<FormulaInstance> instance = engine.create(nullptr);
  FormulaPainter painter;
  std::vector<KBar> bars = sixBars();
  std::vector<float> references;
  int nextId = 0;
};

TEST_F(FormulaDrawingTest, UncolouredLinesTakeTheDefaultColoursInOrder) {
  RecordingCanvas canvas = paint(u"A:C;B:C;D:C;E:C;F:C;G:C;H:C;I:C;J:C;");
  auto lines = canvas.callsOf(Kind::Polyline);
  ASSERT_EQ(lines.size(), 9u);
  const Color expected[] = {kWhite, kYellow, kMagenta, kGreen, kBlue, kCyan, kRed, kRed, kWhite};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(lines[i].pen.color, expected[i]) << "line " << i;
  // The counter starts again with the next paint; a coloured line does not advance it.
  canvas = paint(u"A:C,COLORGREEN;B:C;");
  lines = canvas.callsOf(Kind::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pen.color, kGreen);
  EXPECT_EQ(lines[1].pen.color, kWhite);
}

TEST_F(FormulaDrawingTest, LinesThatDrawNothingStillTakeADefaultColour) {
  RecordingCanvas canvas = paint(u"A:C;PLOYLINE(C>O,C);DRAWKLINE(H,O,L,C);PLOYLINE(C>O,C),COLORRED;B:C;");
  auto lines = canvas.callsOf(Kind::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].pen.color, kWhite);
  EXPECT_EQ(lines[1].pen.color, kGreen);  // after yellow and magenta; the red line takes none
  EXPECT_EQ(painter.pen().color, kGreen);
}

TEST_F(FormulaDrawingTest, Attributes) {
  struct Case {
    std::u16string attribute;
    Color color;
    int width;
    DrawStyle style;
    bool draw;
  };
  const Color start{1, 2, 3};
  const Case cases[] = {
      {u"COLORLIRED", {255, 51, 0}, 1, DrawStyle::Plain, true},
      {u"COLORLIGRAY", {211, 211, 211}, 1, DrawStyle::Plain, true},
      {u"COLORBLUE", {0, 0, 255}, 1, DrawStyle::Plain, true},
      {u"COLOR00FF00", {0, 255, 0}, 1, DrawStyle::Plain, true},
      {u"COLOR12ab3z", {0x12, 0xab, 0x30}, 1, DrawStyle::Plain, true},
      {u"COLORSTICK", start, 1, DrawStyle::ColorStick, true},
      {u"LINETHICK3", start, 3, DrawStyle::Plain, true},
      {u"LINETHICK", start, 1, DrawStyle::Plain, true},
      {u"LINETHICK0", start, 1, DrawStyle::Plain, true},
      {u"NODRAW", start, 1, DrawStyle::Plain, false},
      {u"POINTDOT", start, 2, DrawStyle::PointDot, true},
      {u"CIRCLEDOT", start, 4, DrawStyle::CircleDot, true},
      {u"VOLSTICK", start, 1, DrawStyle::VolStick, true},
      {u"LINESTICK", start, 1, DrawStyle::LineStick, true},
      {u"STICK", start, 1, DrawStyle::Stick, true},
  };
  for (const Case& c : cases) {
    LinePen pen;
    pen.color = start;
    applyLineAttribute(c.attribute, pen);
    EXPECT_EQ(pen.color, c.color) << std::string(c.attribute.begin(), c.attribute.end());
    EXPECT_EQ(pen.width, c.width) << std::string(c.attribute.begin(), c.attribute.end());
    EXPECT_EQ(pen.style, c.style) << std::string(c.attribute.begin(), c.attribute.end());
    EXPECT_EQ(pen.draw, c.draw) << std::string(c.attribute.begin(), c.attribute.end());
  }
}

TEST_F(FormulaDrawingTest, MacdSticksAreRedAboveZeroAndGreenBelow) {
  // C-O alternates -1 and +1; sticks start at the second point of the run.
  RecordingCanvas canvas = paint(u"MACD:C-O,COLORSTICK;");
  auto sticks = solidLines(canvas);
  ASSERT_EQ(sticks.size(), 5u);
  int zeroY = 120 - 50;
  for (std::size_t i = 0; i < sticks.size(); ++i) {
    bool rising = i % 2 == 0;  // bars 1, 3, 5
    EXPECT_EQ(sticks[i].pen.color, rising ? kRed : kGreen) << i;
    EXPECT_EQ(sticks[i].points[0].y, zeroY);
    EXPECT_EQ(sticks[i].points[1].y, rising ? 20 : 120);
    EXPECT_EQ(sticks[i].points[0].x, 100 + static_cast<int>(i + 1) * 10 + 3);  // candle centre, pen width 1
  }
  // Another name keeps the line colour.
  canvas = paint(u"DIFF:C-O,COLORSTICK,COLORYELLOW;");
  for (const auto& stick : solidLines(canvas)) EXPECT_EQ(stick.pen.color, kYellow);
}

TEST_F(FormulaDrawingTest, StickLineIsFilledUnlessEmpty) {
  for (const char16_t* empty : {u"0", u"1", u"1.0"}) {
    RecordingCanvas canvas = paint(std::u16string(u"STICKLINE(C>O,C,O,2,") + empty + u"),COLORRED;");
    bool hollow = std::u16string_view(empty) != u"0";
    auto marks = canvas.callsOf(hollow ? Kind::FrameRect : Kind::FillRect);
    auto other = canvas.callsOf(hollow ? Kind::FillRect : Kind::FrameRect);
    ASSERT_EQ(marks.size(), hollow ? 4u : 3u);  // the grid frame is one more frame
    EXPECT_EQ(other.size(), hollow ? 0u : 1u);
    const CanvasCall& first = marks[hollow ? 1 : 0];  // bar 1: close 12 over open 11
    EXPECT_EQ(first.color, kRed);
    // Range 9..16 over 100 pixels: y(12) = 120 - 42, y(11) = 120 - 28, plus one.
    EXPECT_EQ(first.rect, (Rect{113 - 2, 78, 113 - 2 + 5, 93}));  // centre - 10*2/8, width 10*2/4
  }
}

TEST_F(FormulaDrawingTest, ConstantLineInAFlatPaneIsWidenedAndDrawnInTheMiddle) {
  RecordingCanvas canvas = paint(u"A:5;");
  auto lines = solidLines(canvas);
  ASSERT_EQ(lines.size(), 1u);
  auto constant = lines.begin();
  // 4.75 .. 5.25: the value sits half way.
  EXPECT_EQ(constant->points[0], (Point{105, 70}));
  EXPECT_EQ(constant->points[1], (Point{155, 70}));
  // A flat zero does not divide by zero.
  canvas = paint(u"Z:0;");
  EXPECT_EQ(solidLines(canvas).size(), 1u);
}

TEST_F(FormulaDrawingTest, TitleItemsShowTheCursorBarOrADash) {
  RecordingCanvas canvas = paint(u"A:C;B:C/(C>12);");
  EXPECT_EQ(texts(canvas), (std::vector<std::string>{"T:", "A:16.00", "B:16.00"}));
  canvas = paint(u"A:C;B:C/(C>12);", 0);
  EXPECT_EQ(texts(canvas), (std::vector<std::string>{"T:", "A:9.00", "B:-"}));
  canvas = paint(u"A:C;B:C/(C>12);", 6);
  EXPECT_EQ(texts(canvas), (std::vector<std::string>{"T:", "A:-", "B:-"}));
  // Items follow one another: the next starts after the previous item's width plus a gap.
  auto items = canvas.callsOf(Kind::Text);
  auto last = items.end() - 3;
  EXPECT_EQ(last[0].rect.left, 102);
  EXPECT_EQ(last[1].rect.left, 102 + 14 + 1 + 2);  // "T:" is two half-height characters
}

TEST_F(FormulaDrawingTest, NameTakesTheLastLineColourFromTheFirstPaintOn) {
  // The name item and the white reference line (12 lies in 9..16) are drawn before the
  // lines, with the colour and width the formula's last line gives the pen.
  auto nameColour = [](const RecordingCanvas& canvas) {
    for (const auto& call : canvas.callsOf(Kind::Text))
      if (call.text == "T:") return call.color;
    ADD_FAILURE() << "no name item";
    return Color{};
  };
  auto referenceWidth = [](const RecordingCanvas& canvas) {
    for (const auto& line : canvas.callsOf(Kind::Line))
      if (line.pen.color == kWhite && line.points[0].x == kPane.left) return line.pen.width;
    ADD_FAILURE() << "no reference line";
    return 0;
  };
  references = {12};
  const std::u16string text = u"A:C,COLORRED,LINETHICK3;B:O;";
  RecordingCanvas first = paint(text);
  RecordingCanvas second = paint(text);
  ASSERT_EQ(first.calls().size(), second.calls().size());
  for (std::size_t i = 0; i < first.calls().size(); ++i)
    EXPECT_EQ(first.calls()[i].describe(), second.calls()[i].describe()) << i;
  EXPECT_EQ(nameColour(first), kWhite);  // B, uncoloured, takes the first default colour
  EXPECT_EQ(referenceWidth(first), 1);

  // What the painter drew before does not show through.
  EXPECT_EQ(nameColour(paint(u"X:C,COLORYELLOW,LINETHICK4;")), kYellow);
  RecordingCanvas green = paint(u"A:C,COLORGREEN,LINETHICK2;");
  EXPECT_EQ(nameColour(green), kGreen);
  EXPECT_EQ(referenceWidth(green), 2);
  // A formula that draws no line names itself in magenta.
  EXPECT_EQ(nameColour(paint(u"X:=C;")), kMagenta);
}

TEST_F(FormulaDrawingTest, ReferenceLinesInsideTheRangeAreWhite) {
  references = {10, 20};
  RecordingCanvas canvas = paint(u"A:C,COLORRED;");
  std::vector<CanvasCall> whites;
  for (const auto& c : canvas.callsOf(Kind::Line))
    if (c.pen.color == kWhite && c.pen.style == LineStyle::Solid) whites.push_back(c);
  ASSERT_EQ(whites.size(), 1u);
  EXPECT_EQ(whites[0].points[0], (Point{100, 120 - 14 - 1}));
}

TEST_F(FormulaDrawingTest, PlainLineBreaksAtInvalidBars) {
  RecordingCanvas canvas = paint(u"A:C/(C>10);");  // bar 0 is invalid
  auto runs = canvas.callsOf(Kind::Polyline);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].points.size(), 5u);
  EXPECT_EQ(runs[0].points[0].x, 115);  // slot centre of bar 1
}

}  // namespace
}  // namespace ostrel
