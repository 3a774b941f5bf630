/*
 * Checks QtCanvas pixel by pixel on small RGB32 images filled with a near-black background.
 * Surface owns the image and opens a fresh QPainter and QtCanvas for each paint call, optionally
 * sharing a QtCanvasCache across calls; at and count read the result back with the alpha byte
 * masked off. Several tests paint a reference with plain QPainter calls on a copy of the same
 * starting image and demand identical images. The fixture makes sure the test application exists
 * once before any painting.
 */
#include "qt/QtCanvas.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

#include "support/QtTestApp.h"
#include "qt/FontTable.h"

namespace ostrel {
namespace {

// The background is not pure black, so XOR results show it: white XOR 080808 gives F7F7F7.
constexpr Color kBackground{8, 8, 8};
constexpr Color kRed{255, 60, 60};
constexpr Color kWhite{255, 255, 255};

// A small surface filled with the chart background, painted through a QtCanvas.
class Surface {
 public:
  Surface(int width, int height) : image_(width, height, QImage::Format_RGB32) {
    image_.fill(QColor(kBackground.r, kBackground.g, kBackground.b));
  }
  template <class Paint>
  void paint(Paint&& paint) {
    // The painter ends when it is destroyed at the end of the call, so the image is complete once
    // paint returns.
    QPainter painter(&image_);
    QtCanvas canvas(painter);
    paint(canvas);
  }
  template <class Paint>
  void paint(QtCanvasCache& cache, Paint&& paint) {
    QPainter painter(&image_);
    QtCanvas canvas(painter, cache);
    paint(canvas);
  }
  // Comparisons assume Color::rgb() uses this same 0xRRGGBB form.
  uint32_t at(int x, int y) const { return image_.pixel(x, y) & 0xFFFFFF; }
  // The area is half-open: left and top are counted, right and bottom are not.
  int count(Rect area, Color color) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) n += at(x, y) == color.rgb();
    return n;
  }
  const QImage& image() const { return image_; }

 private:
  QImage image_;
};

class QtCanvasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureTestApp(); }
};

TEST_F(QtCanvasTest, FillAndFrameCoverExactlyTheirPixels) {
  Surface s(20, 20);
  s.paint([](Canvas& c) {
    c.fillRect({2, 2, 6, 5}, kRed);
    c.frameRect({10, 10, 15, 14}, kWhite);
  });
  // {2, 2, 6, 5} is half-open: x 2 to 5 and y 2 to 4 give 4 * 3 = 12 pixels, and x = 6 stays
  // background.
  EXPECT_EQ(s.count({0, 0, 20, 10}, kRed), 4 * 3);
  EXPECT_EQ(s.at(5, 4), kRed.rgb());
  EXPECT_EQ(s.at(6, 4), kBackground.rgb());
  // 5 x 4 frame: 14 border pixels, the inside untouched.
  EXPECT_EQ(s.count({0, 10, 20, 20}, kWhite), 14);
  EXPECT_EQ(s.at(14, 13), kWhite.rgb());
  EXPECT_EQ(s.at(12, 12), kBackground.rgb());
}

TEST_F(QtCanvasTest, LinesIncludeBothEndsAndDotsLightEveryOtherPixel) {
  Surface s(40, 20);
  s.paint([](Canvas& c) {
    c.drawLine({2, 1}, {12, 1}, {kWhite});
    c.drawLine({3, 12}, {3, 4}, {kRed});
    c.drawLine({10, 5}, {20, 15}, {kWhite});
    c.drawLine({20, 2}, {29, 2}, {kRed, 1, LineStyle::Dotted});
  });
  // x 2 to 12 inclusive is 11 pixels; the vertical line drawn upward from y 12 to 4 gives 9.
  EXPECT_EQ(s.count({0, 1, 40, 2}, kWhite), 11);
  EXPECT_EQ(s.count({3, 0, 4, 20}, kRed), 9);
  EXPECT_EQ(s.at(10, 5), kWhite.rgb());
  EXPECT_EQ(s.at(20, 15), kWhite.rgb());
  // The dotted line starts on even x = 20, so 20, 22, ..., 28 are lit and 29 is not.
  for (int x = 20; x <= 29; ++x) EXPECT_EQ(s.at(x, 2), x % 2 == 0 ? kRed.rgb() : kBackground.rgb()) << x;
}

// Straight dotted lines must light the pixels that lighting every other pixel one by one,
// from the first end on, lights: under both draw ops, reversed, and clipped.
TEST_F(QtCanvasTest, StraightDottedLinesEqualDotsDrawnOneByOne) {
  struct Case {
    Point from;
    Point to;
  };
  // Even and odd lengths in both directions, a single point, and lines along the surface's last
  // column and row.
  const Case cases[] = {
      {{3, 4}, {40, 4}},  {{3, 6}, {41, 6}},  {{40, 8}, {3, 8}},   {{41, 10}, {3, 10}},
      {{5, 12}, {5, 30}}, {{7, 12}, {7, 31}}, {{9, 30}, {9, 12}},  {{11, 31}, {11, 12}},
      {{20, 20}, {20, 20}}, {{0, 39}, {47, 39}}, {{47, 0}, {47, 39}},
  };
  const Color fill{255, 60, 60};
  for (DrawOp op : {DrawOp::Copy, DrawOp::Xor}) {
    for (bool clipped : {false, true}) {
      const Rect clip{6, 5, 30, 25};
      Surface expected(48, 40), actual(48, 40);
      // The left half is red, so XOR dots over red and over background both get checked.
      for (Surface* s : {&expected, &actual}) s->paint([&](Canvas& c) { c.fillRect({0, 0, 24, 40}, fill); });
      QImage reference = expected.image();
      {
        QPainter painter(&reference);
        if (clipped) painter.setClipRect(QRect(clip.left, clip.top, clip.width(), clip.height()));
        if (op == DrawOp::Xor) painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(QColor(kWhite.r, kWhite.g, kWhite.b), 1));
        for (const Case& c : cases) {
          // The reference steps from `from` towards `to`, lighting every second pixel. Reversed
          // {40, 8} to {3, 8} therefore lights 40, 38, ..., 4 and leaves the end at 3 dark.
          int dx = c.to.x > c.from.x ? 1 : c.to.x < c.from.x ? -1 : 0;
          int dy = c.to.y > c.from.y ? 1 : c.to.y < c.from.y ? -1 : 0;
          int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
          for (int i = 0; i <= steps; i += 2) painter.drawPoint(c.from.x + i * dx, c.from.y + i * dy);
        }
      }
      actual.paint([&](Canvas& c) {
        if (clipped) c.clipTo(clip);
        c.setDrawOp(op);
        for (const Case& line : cases) c.drawLine(line.from, line.to, {kWhite, 1, LineStyle::Dotted});
      });
      // QImage equality compares every pixel, so one misplaced dot fails the case.
      EXPECT_EQ(actual.image(), reference) << (op == DrawOp::Xor ? "xor" : "copy") << (clipped ? " clipped" : "");
    }
  }
}

TEST_F(QtCanvasTest, ThickLineIsWiderThanOnePixel) {
  Surface s(20, 20);
  s.paint([](Canvas& c) { c.drawLine({2, 10}, {17, 10}, {kWhite, 3}); });
  // A 3-pixel pen centred on y = 10 covers rows 9 to 11, and row 13 stays clear.
  EXPECT_EQ(s.at(10, 9), kWhite.rgb());
  EXPECT_EQ(s.at(10, 11), kWhite.rgb());
  EXPECT_EQ(s.at(10, 13), kBackground.rgb());
}

TEST_F(QtCanvasTest, XorDrawnTwiceRestoresTheSurface) {
  Surface s(30, 30);
  s.paint([](Canvas& c) {
    c.fillRect({0, 0, 10, 30}, kRed);
    c.setDrawOp(DrawOp::Xor);
    c.drawLine({0, 15}, {29, 15}, {kWhite});
    c.frameRect({5, 5, 25, 25}, {255, 255, 0});
  });
  // White XOR background and white XOR rise colour.
  EXPECT_EQ(s.at(20, 15), 0xF7F7F7u);
  // The red fill FF3C3C XOR white FFFFFF gives 00C3C3.
  EXPECT_EQ(s.at(3, 15), 0x00C3C3u);
  QImage once = s.image().copy();
  s.paint([](Canvas& c) {
    c.setDrawOp(DrawOp::Xor);
    c.drawLine({0, 15}, {29, 15}, {kWhite});
    c.frameRect({5, 5, 25, 25}, {255, 255, 0});
  });
  // The first pass changed the surface, so the restore below is not trivially true.
  EXPECT_NE(once, s.image());
  // Each pixel was XORed an even number of times, including where line and frame cross, so only
  // the original red strip and the background remain.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(s.at(x, y), x < 10 ? kRed.rgb() : kBackground.rgb()) << x << "," << y;
}

TEST_F(QtCanvasTest, ImagesBlendWithTheirAlphaFromTheSourceCell) {
  Image strip(4, 2);
  // The source rectangle {2, 0, 4, 2} takes columns 2 and 3 only, so the green pixel in column 0
  // must never appear.
  strip.setPixel(2, 0, 0xFFFF0000);  // second cell: opaque red
  strip.setPixel(3, 0, 0x80FFFFFF);  // half-transparent white
  strip.setPixel(0, 0, 0xFF00FF00);  // first cell, not drawn
  Surface s(10, 10);
  s.paint([&](Canvas& c) { c.drawImage(strip, {2, 0, 4, 2}, {5, 5}); });
  EXPECT_EQ(s.at(5, 5), 0xFF0000u);
  uint32_t blended = s.at(6, 5);
  // The blue channel of half-transparent white over background 8 is about (255 + 8) / 2 = 131; the
  // tolerance of 2 allows for the alpha being 0x80 rather than exactly half.
  EXPECT_NEAR(static_cast<int>(blended & 0xFF), (255 + 8) / 2, 2);
  // Source pixel (2, 1) was never set, and the test expects it to leave the background untouched.
  EXPECT_EQ(s.at(5, 6), kBackground.rgb());  // transparent pixel
  EXPECT_EQ(s.count({0, 0, 10, 10}, {0, 255, 0}), 0);
}

TEST_F(QtCanvasTest, ClipLimitsPaintingUntilRestored) {
  Surface s(20, 20);
  s.paint([](Canvas& c) {
    {
      // The saver restores the clip when it leaves scope, so the white fill below is not clipped.
      CanvasStateSaver saved(c);
      c.clipTo({5, 5, 10, 10});
      c.fillRect({0, 0, 20, 20}, kRed);
    }
    c.fillRect({15, 15, 16, 16}, kWhite);
  });
  // The clip {5, 5, 10, 10} leaves 5 * 5 = 25 red pixels.
  EXPECT_EQ(s.count({0, 0, 20, 20}, kRed), 25);
  EXPECT_EQ(s.at(15, 15), kWhite.rgb());
}

TEST_F(QtCanvasTest, TextIsPlacedByAlignmentInTheMappedFont) {
  Surface s(120, 40);
  Font song12{FontFace::Song, 12};
  Size measured{};
  s.paint([&](Canvas& c) {
    measured = c.measureText("12.34", song12);
    c.drawText({0, 4, 100, 20}, "12.34", song12, kWhite, {HAlign::Right});
    c.drawText(Point{2, 22}, "日线", song12, kRed);
  });
  EXPECT_GT(measured.width, 15);
  EXPECT_GE(measured.height, 12);
  // The right-aligned text lies left of x = 100 and reaches close to it.
  EXPECT_EQ(s.count({100, 0, 120, 20}, kWhite), 0);
  // Some white must lie within one text width left of the right edge.
  EXPECT_GT(s.count({100 - measured.width, 4, 100, 20}, kWhite), 5);
  EXPECT_GT(s.count({2, 22, 30, 40}, kRed), 10);
  EXPECT_EQ(s.count({0, 22, 120, 40}, kWhite), 0);
}

// Text drawn from the layout cache, first and again, has the pixels and the width that
// QPainter::drawText and QFontMetrics give, Chinese fallback glyphs included.
TEST_F(QtCanvasTest, CachedTextEqualsQPainterText) {
  const Font fonts[] = {{FontFace::Song, 12}, {FontFace::Song, 12, kFontWeightSemiBold}, {FontFace::Hei, 14},
                        {FontFace::System, 12}, {FontFace::System, 10}, {FontFace::Arial, 12, kFontWeightBold}};
  const char* texts[] = {"12.34", "平安银行(日线)", "←-10.25", "10.25-→", "MA5: 10.23  MA10: 11.00",
                         "2024/01/02/三", "金额(万)", "-3.600", "$"};
  // One cache serves every font and text. Round 0 fills it and round 1 must give the same pixels
  // from what was stored.
  QtCanvasCache cache;
  for (const Font& font : fonts) {
    QFont qfont = qtFont(font);
    QFontMetrics metrics(qfont);
    for (const char* text : texts) {
      QString string = QString::fromUtf8(text);
      Surface expected(240, 40);
      QImage reference = expected.image();
      {
        QPainter painter(&reference);
        painter.setFont(qfont);
        painter.setPen(QColor(kWhite.r, kWhite.g, kWhite.b));
        // Point placement is expected to put the text's top at the point, so the reference
        // baseline is the top plus the ascent.
        painter.drawText(QPoint(5, 3 + metrics.ascent()), string);
        // Right alignment in {0, 20, 230, 40} is expected to start at 230 minus the advance width.
        painter.drawText(QPoint(230 - metrics.horizontalAdvance(string), 20 + metrics.ascent()), string);
      }
      for (int round = 0; round < 2; ++round) {
        Surface actual(240, 40);
        Size size{};
        actual.paint(cache, [&](Canvas& c) {
          size = c.measureText(text, font);
          c.drawText(Point{5, 3}, text, font, kWhite);
          c.drawText({0, 20, 230, 40}, text, font, kWhite, {HAlign::Right});
        });
        // The measured size must be the advance width and the full font height, not the ink
        // bounds.
        EXPECT_EQ(size, (Size{metrics.horizontalAdvance(string), metrics.height()})) << text;
        EXPECT_EQ(actual.image(), reference) << text << " in " << fontFaceName(font.face) << " round " << round;
      }
    }
  }
}

TEST_F(QtCanvasTest, FontTableResolvesToInstalledFamilies) {
  struct Case {
    FontFace face;
    const char* family;
  };
  const Case cases[] = {{FontFace::Song, "AR PL UMing CN"},
                        {FontFace::Hei, "WenQuanYi Zen Hei"},
                        {FontFace::System, "DejaVu Sans"},
                        {FontFace::Arial, "Liberation Sans"}};
  for (const Case& c : cases) {
    // QFontInfo reports the family actually resolved, so this fails on a machine lacking the
    // expected fonts. pixelSize 14 checks that sizes are pixel sizes.
    QFontInfo info(qtFont({c.face, 14, kFontWeightBold}));
    EXPECT_EQ(info.family().toStdString(), c.family);
    EXPECT_EQ(info.pixelSize(), 14);
  }
}

}  // namespace
}  // namespace ostrel
