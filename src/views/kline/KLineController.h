#pragma once
// The input side of the K-line chart: keys, mouse, menu commands, stock and data changes.
// It holds the chart's services: it reads the data, binds the formulas, changes the model,
// brings it up to date and asks the host for a repaint; the host (a window, a test, the
// render command) answers the requests below.
#include <functional>
#include <optional>
#include <string>

#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "gfx/ImageSource.h"
#include "views/common/ChartInput.h"
#include "views/common/ChartSettings.h"
#include "views/kline/KLineModel.h"

namespace ostrel {

struct KLineServices {
  KLineDataProvider* data = nullptr;
  const FormulaEngine* engine = nullptr;
  FormulaLibrary* library = nullptr;  // null: no formula is known
  ImageSource* images = nullptr;      // null: no skin images
  QuoteLabelSession* labels = nullptr;  // the session's label colour; null: the chart keeps its own
  std::string paneConfigPath;         // techwin.conf
  std::string contentBase;            // base address of the indicator description pages
  // Where a stock's drawings are kept; empty: they are kept nowhere and never written.
  std::function<std::string(StockId)> drawingFile;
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
  virtual void showContextMenu(const ChartMenuChecks&) {}
  virtual void openUrl(const std::string&) {}
  // The menu of the selected drawing: colours, line looks, delete, delete all of the stock.
  virtual void showDrawingMenu() {}
  // The text of a new note; nullopt or empty places none.
  virtual std::optional<std::string> askNoteText() { return std::nullopt; }
};

class KLineController {
 public:
  // Takes the period and adjustment of the shared ChartSettings into the model and gives it
  // its main formula and the skin images.
  KLineController(KLineModel& model, KLineServices services, KLineHost* host);

  const KLineServices& services() const { return services_; }

  // The client rectangle (without the tab bars below it).
  void resize(Rect client);
  void setStock();
  void setPeriod(KPeriod period);
  void setAdjustMode(AdjustMode mode);
  void setPaneCount(int count, int index = -1);
  void setSidePanel(SidePanelKind kind);
  void selectFormula(int id);
  void onDataArrived(StockId stock, SeriesKind kind);
  void savePanes();
  void restorePanes();
  // Binds the main chart's formula by name (the default one when the name is unknown).
  void bindMain(const std::u16string& name);
  // count panes; index >= 0 removes or inserts at that pane (the pane buttons).
  void buildPanes(int count, int index);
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
  // Shows drawings that no file keeps, as a render paints them; nothing is written.
  void showDrawings(std::vector<ChartDrawing> drawings);
  // A menu command; false when the chart does not handle it.
  bool command(int id);

 private:
  void changed();
  void loadStock();
  // Reads the stock and its side column into the model.
  void readStock();
  void bindPane(KLinePane& pane, const std::u16string& name);
  QuoteLabelSession& labels() { return services_.labels ? *services_.labels : ownLabels_; }
  void moveCursorBy(int delta, KeyModifiers modifiers);
  void setCursor(int index, KeyModifiers modifiers);
  void leaveCursorMode();
  void finishZoom(Point end);
  void releaseButton(int button);
  std::string markTip(int mark) const;

  // Drawings and interval picks; each returns whether it took the input.
  void loadDrawings();
  void saveDrawings();
  bool drawingPress(const MouseInput& input);
  bool drawingMove(Point p);
  bool drawingRelease(Point p);
  bool drawingKey(ChartKey key, KeyModifiers modifiers);
  bool drawingCommand(int id);
  void placeDrawing(DrawingTool tool, Point p);
  // The shown drawing under p, topmost first, with the handle of the selected one under it.
  int drawingAt(Point p, int* handle) const;
  void dragDrawingTo(Point p);
  bool intervalPress(const MouseInput& input);
  bool intervalMove(Point p);
  bool intervalRelease(Point p);

  KLineModel& model_;
  KLineServices services_;
  KLineHost* host_;
  QuoteLabelSession ownLabels_;
  std::optional<bool> shownIndex_;  // whether the side tabs are those of an index; none before the first stock
  std::vector<std::u16string> savedPaneNames_;
  std::u16string savedMainName_;
  // The main formula and the panes' formulas compute over the same bars.
  std::shared_ptr<SharedBarArrays> formulaBars_ = std::make_shared<SharedBarArrays>();
  StockId drawingsStock_ = 0;  // the stock whose drawings the model holds
};

}  // namespace ostrel
