// The diagnosis panel: the stock's trend diagnosis as wrapped text below its quote panel.
#include "views/side/SidePanelParts.h"

namespace ostrel::side {

void drawDiagnosisPanel(Canvas& canvas, Rect column, SidePanelSource& source) {
  const int h = drawCommonFrame(canvas, column, source);
  std::string text = source.diagnosisText();
  if (text.empty()) text = kDiagnosisText;
  const Rect box{column.left + 4, column.top + h + 6, column.right, column.bottom};
  canvas.drawText(box, text, kSong14, chartPalette().fall, {HAlign::Left, VAlign::Top, true});
}

}  // namespace ostrel::side
