/*
 * Draws one indicator formula's picture into a chart area. Line attributes (colour, thickness, dot
 * or stick style, NODRAW) are parsed into a LinePen, and a line with no colour attribute takes the
 * next default colour in rotation. FormulaPainter::draw builds a Paint for the one call. Its run
 * fixes the value range and the visible bars, then draws the value grid and the name item, then
 * the reference lines, and then each visible line by its kind. The pen, default counter and title
 * x live in the FormulaPainter; run sets them at the start and resets them at the end, so every
 * paint of the same formula starts alike.
 */
#include "views/kline/FormulaDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/TextCodec.h"
#include "views/common/BarGeometry.h"
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/common/ValueGrid.h"

namespace ostrel {
namespace {

constexpr int kTitleItemTop = 2;
constexpr int kTitleItemBottom = 18;
constexpr int kTitleItemInset = 2;
constexpr int kIconSize = 16;
constexpr int kGridDecimals = 2;
constexpr double kBoundEpsilon = 0.0001;
constexpr Color kWhite{255, 255, 255};
constexpr Color kMacdRise = Color::fromColorRef(0x0000FF);
constexpr Color kMacdFall = Color::fromColorRef(0x00FF00);
// Far enough outside any surface to draw nothing, near enough to stay an int.
constexpr double kPixelLimit = 1e6;

struct NamedColour {
  std::u16string_view name;
  uint32_t colorRef;
};
// The light names come first: "COLORLIRED" also contains "RED".
constexpr NamedColour kColourNames[] = {
    {u"LIGREEN", 0x90EE90}, {u"LIBLUE", 0xE6D8AD}, {u"LICYAN", 0xFFFFE0}, {u"LIRED", 0x0033FF},
    {u"LIMAGENTA", 0x3333FF}, {u"LIGRAY", 0xD3D3D3}, {u"GREEN", 0x00FF00}, {u"BLUE", 0xFF0000},
    {u"BLACK", 0x000000}, {u"CYAN", 0xFFFF00}, {u"RED", 0x0000FF}, {u"MAGENTA", 0xFF00FF},
    {u"BROWN", 0x000000}, {u"GRAY", 0x808080}, {u"YELLOW", 0x00FFFF}, {u"WHITE", 0xFFFFFF},
};

struct NamedStyle {
  std::u16string_view name;
  DrawStyle style;
  int width;  // 0: the width stays
};
// "STICK" last: every other stick style contains it.
constexpr NamedStyle kStyleNames[] = {
    {u"POINTDOT", DrawStyle::PointDot, 2}, {u"CIRCLEDOT", DrawStyle::CircleDot, 4},
    {u"CROSSDOT", DrawStyle::CrossDot, 0}, {u"COLORSTICK", DrawStyle::ColorStick, 0},
    {u"VOLSTICK", DrawStyle::VolStick, 0}, {u"LINESTICK", DrawStyle::LineStick, 0},
    {u"STICK", DrawStyle::Stick, 0},
};

// There are seven defaults. defaultLineColour cycles through eight slots, and the eighth keeps the
// previous colour.
constexpr uint32_t kDefaultColours[] = {0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0x0000FF};

bool contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != text.npos; }

// A character that is not a hex digit reads as 0, so a malformed colour still parses.
int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

Color colourOfAttribute(std::u16string_view attribute) {
  for (const NamedColour& named : kColourNames) {
    if (contains(attribute, named.name)) return Color::fromColorRef(named.colorRef);
  }
  // "COLOR" followed by RRGGBB; missing digits count as 0.
  std::size_t at = attribute.find(u"COLOR") + 5;
  // Digits beyond the end read as 0. For example, "COLORFF" gives 255 for the first channel and 0
  // for the other two.
  auto digit = [&](std::size_t k) { return at + k < attribute.size() ? hexDigit(attribute[at + k]) : 0; };
  auto channel = [&](std::size_t k) { return static_cast<uint8_t>(digit(k) * 16 + digit(k + 1)); };
  return Color{channel(0), channel(2), channel(4)};
}

// Values are compared after narrowing to float, the type the INVALID marker is compared in here.
bool isValid(double v) { return static_cast<float>(v) != INVALID; }

// The result is "name:value". The number part is cut at 63 characters.
std::string formatItem(const std::u16string& name, const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return utf16ToUtf8(name) + ":" + buffer;
}

}  // namespace

void applyLineAttribute(std::u16string_view attribute, LinePen& pen) {
  // The checks run in order and only the first match applies. "STICK" is excluded so that
  // "COLORSTICK" is read as a style, not a colour.
  if (contains(attribute, u"COLOR") && !contains(attribute, u"STICK")) {
    pen.color = colourOfAttribute(attribute);
    ++pen.colourCount;
  } else if (contains(attribute, u"LINETHICK")) {
    // kPrefix is the length of "LINETHICK", so digits are read only when the attribute starts with
    // it. "LINETHICK3" gives 3, while "LINETHICK" and "LINETHICK0" both give 1.
    constexpr std::size_t kPrefix = 9;
    int width = 1;
    if (attribute.size() >= kPrefix + 1) {
      int n = 0;
      for (std::size_t i = kPrefix; i < attribute.size() && attribute[i] >= u'0' && attribute[i] <= u'9'; ++i)
        n = std::min(n * 10 + (attribute[i] - u'0'), 1000);
      width = std::max(n, 1);
    }
    pen.width = width;
  } else if (contains(attribute, u"NODRAW")) {
    pen.draw = false;
  } else {
    for (const NamedStyle& named : kStyleNames) {
      if (!contains(attribute, named.name)) continue;
      pen.style = named.style;
      // A width of 0 in the table leaves the current width unchanged. POINTDOT sets 2 and
      // CIRCLEDOT sets 4.
      if (named.width) pen.width = named.width;
      break;
    }
  }
}

// For example, counter 7 keeps the previous colour and counter 8 returns to the first default.
Color defaultLineColour(int counter, Color previous) {
  int slot = counter % 8;
  return slot < 7 ? Color::fromColorRef(kDefaultColours[slot]) : previous;
}

namespace {

// Kinds that put something on the surface. The others (PLOYLINE, DRAWKLINE) draw nothing
// but still take their pen, and so a default colour, like every drawn line.
bool isDrawnKind(const std::u16string& kind) {
  return kind == u"DRAWBASELINE" || kind == u"DRAWLINE" || kind == u"STICKLINE" || kind == u"DRAWTEXT" ||
         kind == u"DRAWICON" || kind == u"DRAWBAND";
}

// Gives a drawn line its pen: attributes over a plain pen of width 1, the next default
// colour when no attribute colours it.
void preparePen(const PictureLine& line, LinePen& pen, int& defaultCounter) {
  // Width, style and draw reset for every line, but colour and colourCount carry over. Comparing
  // colourCount is therefore how a colour attribute on this line is detected.
  pen.width = 1;
  pen.style = DrawStyle::Plain;
  pen.draw = true;
  int coloursBefore = pen.colourCount;
  for (const auto& attribute : line.attributes) applyLineAttribute(attribute, pen);
  // The counter moves on only when a default colour is used.
  if (pen.colourCount == coloursBefore) pen.color = defaultLineColour(defaultCounter++, pen.color);
}

// The pen as the formula's lines leave it: the name item and the reference lines, drawn
// before the lines, take its colour and width. Worked out from the lines themselves, so
// that every paint of the same formula looks the same, the first one included; magenta
// when the formula draws no line.
LinePen penAfterLines(const std::vector<PictureLine>& lines) {
  LinePen pen;
  int counter = 0;
  for (const PictureLine& line : lines)
    if (!line.hidden) preparePen(line, pen, counter);
  // The colour and width are kept for the name item and the reference lines, while style and
  // colourCount are reset.
  pen.style = DrawStyle::Plain;
  pen.colourCount = 0;
  return pen;
}

}  // namespace

// One paint of one formula: the scale and visible range fixed at the start.
class FormulaPainter::Paint {
 public:
  Paint(FormulaPainter& painter, Canvas& canvas, const FormulaPicture& formula, const FormulaDrawArea& area)
      : self_(painter), canvas_(canvas), formula_(formula), area_(area), rect_(area.rect) {}

  void run(float formulaMin, float formulaMax, int first, int last) {
    first_ = first;
    // last < first gives no visible bars.
    visible_ = last >= first ? last - first + 1 : 0;
    self_.titleX_ = area_.titleX;
    const auto& lines = formula_.lines;
    self_.pen_ = penAfterLines(lines);
    self_.defaultCounter_ = 0;
    if (!area_.drawLines) {
      if (!area_.mainChart) drawValueGrid(canvas_, rect_, kTitleStrip, 0, 0, 0, kGridDecimals, area_.label);
      nameItem();
      return;
    }
    min_ = formulaMin;
    max_ = formulaMax;
    if (area_.mainChart) {
      // On the main chart, a bound above kBoundEpsilon replaces the formula's own range, and 0
      // means no bound.
      if (area_.lowerBound > kBoundEpsilon) min_ = area_.lowerBound;
      if (area_.upperBound > kBoundEpsilon) max_ = area_.upperBound;
    } else {
      // No line, or no value in the visible bars: the frame parts only.
      if (lines.empty() || min_ > max_) {
        drawValueGrid(canvas_, rect_, kTitleStrip, 0, 0, 0, kGridDecimals, area_.label);
        nameItem();
        return;
      }
      drawValueGrid(canvas_, rect_, kTitleStrip, 0, min_, max_, kGridDecimals, area_.label);
    }
    nameItem();
    // Only the main chart can get here with an inverted range. It gets its name item and nothing
    // more.
    if (min_ > max_) return finish();
    // A flat range is widened by 5% each way. For example, 20 becomes 19 to 21.
    if (min_ == max_) {
      double m = min_;
      min_ = m - m / 20;
      max_ = m + m / 20;
    }
    // height_ leaves out the title strip and one pixel.
    height_ = rect_.bottom - rect_.top - kTitleStrip - 1;

    for (float v : formula_.referenceValues) {
      if (v < min_ || v > max_) continue;
      // Reference lines sit one pixel above their value and use the pen width worked out before
      // the lines.
      int y = yOf(v) - 1;
      canvas_.drawLine({rect_.left, y}, {rect_.right - 1, y}, Pen{kWhite, self_.pen_.width});
    }
    for (const PictureLine& line : lines) {
      if (!line.hidden) drawLine(line);
    }
    finish();
  }

 private:
  void finish() {
    // Leaves the painter with counter 0 and a plain style after every paint, including the early
    // return.
    self_.defaultCounter_ = 0;
    self_.pen_.colourCount = 0;
    self_.pen_.style = DrawStyle::Plain;
  }

  int yOf(double v) const {
    double span = max_ - min_;
    // A zero span puts every value at mid height. trunc rounds toward zero.
    double offset = span > 0 ? std::trunc(height_ * (v - min_) / span) : height_ / 2;
    // For example, height_ 100, min 0, max 50 and v = 25 give an offset of 50, so y is bottom -
    // 51. The clamp keeps far values within int range.
    return (rect_.bottom - 1) - static_cast<int>(std::clamp(offset, -kPixelLimit, kPixelLimit));
  }
  bool inTitleStrip(int y) const { return y < rect_.top + kTitleStrip; }
  int slotStart(int k) const { return rect_.left + k * area_.barPitch; }
  int slotCentre(int k) const { return slotStart(k) + area_.barPitch / 2; }
  BarSlot slot(int k) const { return barSlot(rect_.left, k, area_.barPitch); }
  Pen pen() const { return Pen{self_.pen_.color, self_.pen_.width}; }

  void titleItem(const std::string& text) {
    int x = self_.titleX_;
    Rect box{x + kTitleItemInset, rect_.top + kTitleItemTop, rect_.right - kTitleItemInset,
             rect_.top + kTitleItemBottom};
    canvas_.drawText(box, text, kChartLargeFont, self_.pen_.color, {HAlign::Left, VAlign::Center});
    int width = canvas_.measureText(text, kChartLargeFont).width;
    // The next item starts after this text plus a gap of rect width * 5 / 800, which is 5 pixels
    // at a width of 800.
    self_.titleX_ = box.left + width + rect_.width() * 5 / 800;
  }
  void nameItem() { titleItem(utf16ToUtf8(formula_.displayName) + ":"); }

  void valueItem(const PictureLine& line) {
    double v = INVALID;
    // The value is read at the cursor bar only when the cursor falls inside the visible bars.
    // Otherwise it stays INVALID and the item shows "name:-".
    if (!line.values.empty() && area_.cursorOffset >= 0 && area_.cursorOffset < visible_)
      v = line.values[0].at(first_ + area_.cursorOffset);
    // A scalar argument takes precedence over the cursor value.
    if (!line.values.empty() && !line.values[0].series) v = line.values[0].scalar;
    if (!isValid(v)) return titleItem(utf16ToUtf8(line.name) + ":-");
    // A NODRAW line shows 0.00 instead of its value.
    titleItem(formatItem(line.name, "%.2f", self_.pen_.draw ? v : 0.0));
  }

  void drawLine(const PictureLine& line) {
    const std::u16string& kind = line.kind;
    LinePen& pen = self_.pen_;
    preparePen(line, pen, self_.defaultCounter_);
    if (!isDrawnKind(kind)) return;
    bool baseline = kind == u"DRAWBASELINE" || kind == u"DRAWLINE";

    const auto& values = line.values;
    if (baseline) {
      if (!values.empty() && pen.draw) drawValues(line, values[0]);
      pen.style = DrawStyle::Plain;
      valueItem(line);
    } else if (kind == u"STICKLINE") {
      // STICKLINE takes a condition, two prices, a width and an empty flag, in that order.
      if (values.size() >= 5 && pen.draw) drawStickLine(values);
    } else if (kind == u"DRAWTEXT") {
      if (values.size() >= 3) drawTexts(values);
    } else if (kind == u"DRAWICON") {
      if (values.size() >= 3) drawIcons(values);
    } else if (values.size() >= 4) {
      drawBand(values);
    }
  }

  void dotAt(int k, int y) {
    // For example, pitch 8 and width 2 give half = 3, so the box is 6 pixels wide and one pen
    // width tall.
    int half = (area_.barPitch - self_.pen_.width) / 2;
    int cx = slotCentre(k);
    Rect box{cx - half, y, cx + half, y + self_.pen_.width};
    switch (self_.pen_.style) {
      case DrawStyle::PointDot: canvas_.fillEllipse(box, self_.pen_.color); break;
      case DrawStyle::CircleDot: canvas_.drawEllipse(box, pen()); break;
      // CrossDot, and any other style that reaches here, draws an X.
      default:
        canvas_.drawLine({box.left, box.top}, {box.right, box.bottom}, pen());
        canvas_.drawLine({box.left, box.bottom}, {box.right, box.top}, pen());
        break;
    }
  }
  static bool isDotStyle(DrawStyle s) {
    return s == DrawStyle::PointDot || s == DrawStyle::CircleDot || s == DrawStyle::CrossDot;
  }

  void drawValues(const PictureLine& line, const PictureValue& arg) {
    DrawStyle style = self_.pen_.style;
    if (!arg.series) {
      // A scalar is drawn as one horizontal line across the visible slots, or as one dot per slot.
      if (!isValid(arg.scalar) || visible_ == 0) return;
      int y = yOf(arg.scalar);
      if (isDotStyle(style)) {
        for (int k = 0; k < visible_; ++k) dotAt(k, y);
      } else {
        canvas_.drawLine({slotCentre(0), y}, {slotCentre(visible_ - 1), y}, pen());
      }
      return;
    }
    if (style == DrawStyle::VolStick) return drawVolumeSticks(arg);
    bool joined = style == DrawStyle::Plain || style == DrawStyle::LineStick;
    bool sticks = style == DrawStyle::Stick || style == DrawStyle::ColorStick;
    // A stick line named MACD is coloured by the sign of each value.
    bool macd = sticks && line.name == u"MACD";
    int zeroY = yOf(0);
    int halfWidth = self_.pen_.width / 2;
    std::vector<Point> run;
    int runLength = 0;  // points of the current unbroken run, for the sticks
    auto flush = [&] {
      if (run.size() >= 2) canvas_.drawPolyline(run, pen());
      run.clear();
    };
    for (int k = 0; k < visible_; ++k) {
      double v = arg.at(first_ + k);
      // A value below min_ breaks the run like an invalid one, while values above max_ do not.
      if (!isValid(v) || v < min_) {
        flush();
        runLength = 0;
        continue;
      }
      Point p{slotCentre(k), yOf(v)};
      ++runLength;
      bool hidden = inTitleStrip(p.y);
      if (joined) {
        // A point in the title strip is not reached, but the next segment leaves from it.
        if (hidden) flush();
        run.push_back(p);
      }
      if (hidden) continue;
      // The first point of each run gets no stick.
      if (sticks && runLength >= 2) {
        Pen stick = pen();
        if (macd) stick.color = v < 0 ? kMacdFall : kMacdRise;
        // Shifting by half the pen width centres a thick stick on its slot.
        int x = slot(k).centre() - halfWidth;
        canvas_.drawLine({x, zeroY}, {x, p.y}, stick);
      } else if (style == DrawStyle::LineStick) {
        canvas_.drawLine({p.x - halfWidth, zeroY}, {p.x - halfWidth, p.y}, pen());
      } else if (isDotStyle(style)) {
        dotAt(k, p.y);
      }
    }
    flush();
  }

  void drawVolumeSticks(const PictureValue& arg) {
    const ChartPalette& palette = chartPalette();
    for (int k = 0; k < visible_; ++k) {
      int bar = first_ + k;
      double v = arg.at(bar);
      // Volume sticks are scaled from 0 to max_, not from min_. A max_ of 0 or less would leave
      // nothing to scale by.
      if (!isValid(v) || v < min_ || max_ <= 0) continue;
      int y = (rect_.bottom - 1) - static_cast<int>(std::clamp(std::trunc(height_ * v / max_), -kPixelLimit, kPixelLimit));
      if (inTitleStrip(y)) continue;
      BarSlot s = slot(k);
      Rect body{s.x0, y, s.bodyRight(), rect_.bottom};
      // rising is indexed by the visible offset k, not by the bar number. A rising bar is outlined
      // and a falling bar filled.
      bool rising = formula_.rising[static_cast<std::size_t>(k)];
      if (rising) canvas_.frameRect(body, palette.rise);
      else canvas_.fillRect(body, palette.fall);
    }
  }

  void drawStickLine(const std::vector<PictureValue>& values) {
    const PictureValue &cond = values[0], &price1 = values[1], &price2 = values[2];
    const PictureValue &width = values[3], &empty = values[4];
    int pitch = area_.barPitch;
    for (int k = 0; k < visible_; ++k) {
      int bar = first_ + k;
      double c = cond.at(bar), p1 = price1.at(bar), p2 = price2.at(bar);
      if (!isValid(c) || c == 0 || !isValid(p1) || !isValid(p2)) continue;
      double wv = width.at(bar);
      // For example, width 2 with pitch 8 gives a box 4 pixels wide starting 2 pixels left of the
      // slot centre.
      int w = std::max(1, static_cast<int>(std::clamp(std::trunc(wv), 1.0, 1000.0)));
      int y1 = yOf(p1);
      int y2 = std::min(yOf(p2), rect_.bottom - 1) + 1;
      int left = slot(k).centre() - pitch * w / 8;
      int right = left + pitch * w / 4;
      // The left edge is kept off the frame line.
      left = std::max(left, rect_.left + 1);
      Rect box{left, std::min(y1, y2), right, std::max(y1, y2)};
      // A non-zero empty flag draws an outline instead of a filled box.
      if (empty.at(bar) != 0) canvas_.frameRect(box, self_.pen_.color);
      else canvas_.fillRect(box, self_.pen_.color);
    }
  }

  void drawTexts(const std::vector<PictureValue>& values) {
    const PictureValue &cond = values[0], &price = values[1];
    const PictureValue& textValue = values[2];
    const std::string& fixedText = textValue.text;
    bool scalarCond = !cond.series;
    // A scalar condition that is false or invalid means no text at all.
    if (scalarCond && (!isValid(cond.scalar) || cond.scalar == 0)) return;
    for (int k = 0; k < visible_; ++k) {
      int bar = first_ + k;
      double c = cond.at(bar), p = price.at(bar);
      if (!isValid(c) || c == 0 || !isValid(p)) continue;
      // The range check applies only when the condition is a scalar and the price is a series.
      if (scalarCond && price.series && (p < min_ || p > max_)) continue;
      std::string text = fixedText;
      if (textValue.series) {
        char buffer[32];
        // Series text prints that bar's value to two decimals, in place of the fixed text.
        std::snprintf(buffer, sizeof buffer, "%.2f", textValue.at(bar));
        text = buffer;
      }
      // The text never starts above the top of the area.
      int top = std::max(yOf(p), rect_.top);
      Rect box{slotStart(k), top, slotStart(k) + area_.barPitch, top + kChartFont.height};
      canvas_.drawText(box, text, kChartFont, self_.pen_.color, {HAlign::Center, VAlign::Top});
    }
  }

  void drawIcons(const std::vector<PictureValue>& values) {
    const Image* strip = self_.icons_;
    if (!strip || strip->isNull()) return;
    const PictureValue &cond = values[0], &price = values[1], &type = values[2];
    for (int k = 0; k < visible_; ++k) {
      int bar = first_ + k;
      double c = cond.at(bar), p = price.at(bar);
      if (!isValid(c) || c == 0 || !isValid(p) || p < min_ || p > max_) continue;
      // Icon numbers start at 1. For example, icon 3 reads source x from 32 to 48.
      int icon = static_cast<int>(std::clamp(std::trunc(type.at(bar)), 1.0, 1000.0));
      Rect source{(icon - 1) * kIconSize, 0, icon * kIconSize, kIconSize};
      if (source.right > strip->width()) continue;  // no such icon in the strip
      int y = yOf(p) - 1;
      if (inTitleStrip(y)) continue;
      // The icon is centred on the slot's start, not its centre.
      canvas_.drawImage(*strip, source, {slotStart(k) - kIconSize / 2, y});
    }
  }

  void drawBand(const std::vector<PictureValue>& values) {
    const PictureValue &val1 = values[0], &colour1 = values[1], &val2 = values[2], &colour2 = values[3];
    int half = area_.barPitch / 2;
    for (int k = 0; k < visible_; ++k) {
      int bar = first_ + k;
      double a = val1.at(bar), b = val2.at(bar);
      if (!isValid(a) || !isValid(b)) continue;
      // colour1 is used when a exceeds b. Otherwise, equal values included, colour2 is used.
      double ref = a > b ? colour1.at(bar) : colour2.at(bar);
      Color colour = Color::fromColorRef(static_cast<uint32_t>(static_cast<int64_t>(ref)));
      // Only the first edge is clamped to the bottom row.
      int ya = std::min(yOf(a), rect_.bottom - 1), yb = yOf(b);
      canvas_.fillRect({slotStart(k) - half, std::min(ya, yb), slotStart(k) + half, std::max(ya, yb)}, colour);
    }
  }

  FormulaPainter& self_;
  Canvas& canvas_;
  const FormulaPicture& formula_;
  const FormulaDrawArea& area_;
  Rect rect_;
  int first_ = 0;
  int visible_ = 0;
  double min_ = 0;
  double max_ = 0;
  int height_ = 0;
};

void FormulaPainter::draw(Canvas& canvas, const FormulaPicture& formula, const FormulaDrawArea& area) {
  // The Paint lives for this one call and takes its range and bars from the formula itself.
  Paint(*this, canvas, formula, area).run(formula.minimum, formula.maximum, formula.first, formula.last);
}

}  // namespace ostrel
