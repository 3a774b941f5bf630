/*
 * Draws the main-chart formula, the indicator panes and the small per-pane buttons. Each formula
 * picture goes through a fresh FormulaPainter together with a FormulaDrawArea. That area carries
 * the target rectangle, bar pitch, cursor offset, where the title starts and, for the main chart
 * only, the price bounds. A CanvasStateSaver wraps each clipped or per-pane drawing, so canvas
 * state set there ends with its scope.
 */
#include "views/common/ChartFonts.h"
#include "views/common/ChartPalette.h"
#include "views/kline/FormulaDrawing.h"
#include "views/kline/KLineRenderers.h"

namespace ostrel {
namespace {

// A button image is a strip of four equal frames side by side; the chosen frame's column is cut
// out of it. Frame 0 is never chosen here.
constexpr int kButtonFrames = 4;  // normal, hover and pressed looks after the first frame
constexpr int kButtonNormalFrame = 1;
constexpr int kButtonHoverFrame = 2;
constexpr int kButtonPressedFrame = 3;
constexpr Color kCaptionNormal{255, 255, 0};
constexpr Color kCaptionActive{255, 0, 0};

// Only the Tip kind has a caption; the empty string for every other kind makes drawPaneButtons
// skip the text.
const char* buttonCaption(PaneButtonKind kind) { return kind == PaneButtonKind::Tip ? "指标说明" : ""; }

}  // namespace

void drawMainFormula(Canvas& canvas, const KLineModel& model, int titleX) {
  const FormulaPicture& formula = model.mainPicture();
  // An unbound formula, or one with no lines, draws nothing. The frame and title drawn earlier
  // stay as they are.
  if (!formula.bound || formula.lines.empty()) return;
  const KLineLayout& layout = model.layout();
  FormulaDrawArea area;
  area.rect = layout.mainChart;
  // The formula area ends above the mark strip and starts at the bars' left edge rather than the
  // frame's, so its lines line up with the candles.
  area.rect.bottom -= kKLineMarkStrip;
  area.rect.left = layout.mainDrawing.left;
  area.barPitch = model.barPitch;
  area.cursorOffset = model.cursorOffset();
  area.titleX = titleX;
  area.lowerBound = model.scale().lower;
  area.upperBound = model.scale().upper;
  area.mainChart = true;
  area.label = model.labels().fromQuote;
  // Restores the canvas state when the function returns, so the clip to the main chart does not
  // reach the panes drawn after it.
  CanvasStateSaver saver(canvas);
  canvas.clipTo(layout.mainChart);
  // A painter per paint: what it carries from line to line starts afresh every time.
  FormulaPainter(model.iconStrip()).draw(canvas, formula, area);
}

void drawPanes(Canvas& canvas, const KLineModel& model) {
  const ChartPalette& palette = chartPalette();
  const auto& panes = model.panes();
  for (std::size_t i = 0; i < panes.size(); ++i) {
    int index = static_cast<int>(i);
    // A hidden pane, or one whose area is empty, takes no space and gets no drawing.
    if (!model.paneShown(index)) continue;
    const KLinePane& pane = *panes[i];
    Rect rect = model.paneArea(index);
    if (rect.isEmpty()) continue;
    CanvasStateSaver saver(canvas);
    canvas.fillRect(rect, palette.background);
    // A pane without values gets only its frame. A pane with values gets its formula picture,
    // whose title starts at the pane's left edge.
    if (pane.hasValues) {
      FormulaDrawArea area;
      area.rect = rect;
      area.barPitch = model.barPitch;
      area.cursorOffset = model.cursorOffset();
      area.titleX = rect.left;
      area.label = model.labels().fromQuote;
      FormulaPainter(model.iconStrip()).draw(canvas, pane.picture, area);
    } else {
      canvas.frameRect(rect, palette.frame);
    }
    // The selected pane gets a second frame one pixel inside its border, drawn in the text colour.
    if (index == model.selectedPane) canvas.frameRect(rect.inset(1, 1), palette.text);
  }
}

void drawPaneButtons(Canvas& canvas, const KLineModel& model) {
  const auto& buttons = model.buttons();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const PaneButton& b = buttons[i];
    if (!model.paneShown(b.pane)) continue;
    bool hover = static_cast<int>(i) == model.hoverButton;
    // A press only shows while the pointer is still over the pressed button; moving off it drops
    // back to the normal frame.
    bool pressed = hover && static_cast<int>(i) == model.pressedButton;
    int frame = pressed ? kButtonPressedFrame : hover ? kButtonHoverFrame : kButtonNormalFrame;
    if (b.image && !b.image->isNull()) {
      // Example: a strip 80 pixels wide gives frames 20 wide, and the hover frame (2) is cut from
      // x 40 to 60.
      int w = b.image->width() / kButtonFrames;
      canvas.drawImage(*b.image, {frame * w, 0, (frame + 1) * w, b.image->height()}, {b.rect.left, b.rect.top});
    }
    if (const char* caption = buttonCaption(b.kind); *caption)
      canvas.drawText(b.rect, caption, kChartFont, hover ? kCaptionActive : kCaptionNormal, {HAlign::Center, VAlign::Center});
  }
}

}  // namespace ostrel
