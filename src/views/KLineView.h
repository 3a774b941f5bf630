#pragma once
// The K-line chart: candles of one stock and period with the main-chart formula over
// them, indicator panes below, the time axis, the info box and the cross-hair. Drawing
// and input logic only; the window that hosts it passes paints, input and commands in and
// answers the requests of KLineHost.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "views/Canvas.h"
#include "views/ChartInput.h"
#include "views/FormulaDrawing.h"
#include "views/ImageSource.h"
#include "views/KLineDataProvider.h"
#include "views/KLineLayout.h"

namespace ostrel {

// Command numbers of the period, window-count and adjustment menu items.
inline constexpr int kPeriodCommandBase = 4099;      // + period 1..10
inline constexpr int kPaneCountCommandBase = 4149;   // + pane count 0..5
inline constexpr int kAdjustNoneCommand = 4013;
inline constexpr int kAdjustBackwardCommand = 4011;
inline constexpr int kAdjustForwardCommand = 4012;
inline constexpr int kMaxPanes = 5;
inline constexpr int kDefaultSidePanel = 9;
inline constexpr int kIndexSidePanel = 11;

// The items of context menu 207 that carry a check mark.
struct KLineMenuChecks {
  int periodCommand = 0;
  int paneCountCommand = 0;
  int adjustCommand = 0;
};

class KLineHost {
 public:
  virtual ~KLineHost() = default;
  virtual void requestRepaint() = 0;
  virtual void setPointerShape(PointerShape) {}
  virtual void movePointerToScreenCorner() {}
  virtual void setMouseCapture(bool) {}
  // An empty text hides the tooltip.
  virtual void showTip(const std::string&) {}
  virtual void showContextMenu(const KLineMenuChecks&) {}
  virtual void openUrl(const std::string&) {}
};

struct KLineServices {
  KLineDataProvider* data = nullptr;
  const FormulaEngine* engine = nullptr;
  FormulaLibrary* library = nullptr;  // null: no formula is known
  ImageSource* images = nullptr;      // null: no skin images
  std::string paneConfigPath;         // techwin.conf
  std::string contentBase;            // base address of the indicator description pages
};

struct ExRightsMark {
  ExRightsRecord event;
  Rect hit;
};

class KLineView {
 public:
  KLineView(KLineServices services, KLineHost* host);
  // Writes the pane configuration.
  ~KLineView();
  KLineView(const KLineView&) = delete;
  KLineView& operator=(const KLineView&) = delete;

  void draw(Canvas& canvas, Rect client);
  void setFrozen(bool frozen);

  void setStock();
  void setPeriod(int period);
  void setAdjustMode(int mode);
  void setPaneCount(int count, int index = -1);
  void selectFormula(int id);
  void onDataArrived(StockId stock, SeriesKind kind);
  void savePanes();
  void restorePanes();
  void previousStock();
  void nextStock();
  void backStock();

  void keyDown(ChartKey key, KeyModifiers modifiers);
  void mouseWheel(int delta);
  void leftButtonDown(const MouseInput& input);
  void mouseMove(const MouseInput& input);
  void leftButtonUp(const MouseInput& input);
  void leftDoubleClick(const MouseInput& input);
  void rightButtonUp(const MouseInput& input);
  // A menu command; false when the view does not handle it.
  bool command(int id);

  // State for the window and for tests.
  const KLineLayout& layout() const { return layout_; }
  VisibleRange visibleRange() const;
  int barPitch() const;
  bool crossHairOn() const;
  std::vector<int> selection() const;
  std::vector<std::u16string> paneNames() const;  // formula names of the panes, top to bottom
  const std::vector<std::u16string>& paneFormulaNames() const { return paneFormulaNames_; }
  std::u16string mainFormulaName() const;
  int selectedPane() const;
  int singlePane() const;
  int sidePanelKind() const;
  bool infoBoxShown() const;
  std::size_t barCount() const;
  const PriceScale& scale() const { return scale_; }
  const std::vector<ExRightsMark>& marks() const { return marks_; }
  // The bar under a point, or -1.
  int barAt(Point p) const;

 private:
  struct Pane;
  struct Button;
  class Painter;

  void loadBars();
  void recomputeFormulas();
  void relayout();
  void buildPanes(int count, int index);
  void bindPane(Pane& pane, const std::u16string& name);
  void bindMain(const std::u16string& name);
  void placeButtons();
  int fitCount() const;
  void storeRange(VisibleRange range);
  void moveCursorBy(int delta, KeyModifiers modifiers);
  void setCursor(int index, KeyModifiers modifiers);
  int buttonAt(Point p) const;
  int splitterAt(Point p) const;
  void finishSplitter(int y);
  void finishZoom(Point end);
  void releaseButton(int button);
  void writeConfig();
  int paneAt(Point p) const;
  std::string valueUnderPointer(Point p) const;
  void updateSidePanelForStock();

  KLineServices services_;
  KLineHost* host_;
  mutable std::recursive_mutex mutex_;
  bool frozen_ = false;

  Rect client_{};
  KLineLayout layout_;
  StockId stock_ = 0;
  std::string stockName_;
  std::vector<KBar> bars_;
  std::vector<ExRightsRecord> events_;
  float circulatingShares_ = 0;

  int barPitch_;
  VisibleRange range_;
  std::vector<int> selection_;
  Point pointer_{-1, -1};
  bool crossHairOn_ = false;
  PriceScale scale_;

  std::unique_ptr<FormulaInstance> mainFormula_;
  FormulaPainter mainPainter_;
  std::u16string mainName_;
  std::vector<std::unique_ptr<Pane>> panes_;
  std::vector<std::u16string> paneFormulaNames_;
  std::vector<std::u16string> savedPaneNames_;
  std::u16string savedMainName_;
  int selectedPane_ = -1;
  int singlePane_ = -1;
  std::vector<Button> buttons_;
  int pressedButton_ = -1;
  int hoverButton_ = -1;
  std::vector<ExRightsMark> marks_;
  int hoverMark_ = -1;
  int sidePanelKind_ = kDefaultSidePanel;

  int dragSplitter_ = -1;  // pane whose top is being dragged
  int dragY_ = 0;
  bool zooming_ = false;
  Point zoomStart_;
  Point zoomEnd_;
};

}  // namespace ostrel
