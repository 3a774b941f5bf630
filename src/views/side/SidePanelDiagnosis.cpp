// The diagnosis panel: the stock's trend diagnosis as wrapped text below its quote panel.
#include "views/side/SidePanelParts.h"

namespace ostrel::side {

void drawDiagnosisPanel(Canvas& canvas, Rect column, const SideSnapshot& side) {
  const int h = drawCommonFrame(canvas, column, side);
  const std::string& stored = side.data.diagnosisText;
  const std::string text = stored.empty() ? kDiagnosisText : stored;
  const Rect box{column.left + 4, column.top + h + 6, column.right, column.bottom};
  canvas.drawText(box, text, kSong14, chartPalette().fall, {HAlign::Left, VAlign::Top, true});
}

}  // namespace ostrel::side
