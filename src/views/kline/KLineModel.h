#pragma once
// The state of one K-line chart and everything computed from it: the layout of the client
// rectangle, the displayed stock's bars and the visible range, the price scale, the
// formulas computed over the visible bars, the ex-rights marks and the pane buttons.
// The input controller changes the state and then calls update(); the renderers only read
// a const model, so a paint has no side effects and every paint of one state is the same.
#include <memory>
#include <string>
#include <vector>

#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "market/MarketTypes.h"
#include "gfx/ImageSource.h"
#include "views/kline/KLineDataProvider.h"
#include "views/kline/KLineLayout.h"
#include "views/side/SidePanelKind.h"

namespace ostrel {

inline constexpr int kMaxPanes = 5;             // the most the pane buttons allow
inline constexpr int kPaneTitleRow = 17;        // a pane's formula title above its values
inline constexpr int kSplitterBand = 5;         // pixels each side of a pane edge
inline constexpr int kDateLabelRise = 17;       // the cursor's date box above the column bottom
inline constexpr int kExtremeLabelRise = 7;     // an extreme label's top above its price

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

enum class PaneButtonKind { Close, Add, Tip };

struct PaneButton {
  Rect rect;
  PaneButtonKind kind = PaneButtonKind::Close;
  int pane = 0;
  std::shared_ptr<const Image> image;  // four frames side by side; null when the skin lacks it
};

struct KLinePane {
  Rect rect;
  std::u16string name;  // the formula name the pane was built with
  std::unique_ptr<FormulaInstance> formula;
  bool hasValues = false;  // the formula computed over the visible bars
};

// A drag in progress: a pane splitter or a zoom rectangle.
struct KLineDrag {
  int splitter = -1;  // pane whose top is being dragged
  int splitterY = 0;
  bool zooming = false;
  Point zoomStart;
  Point zoomEnd;
};

class KLineModel {
 public:
  explicit KLineModel(KLineServices services);
  KLineModel(const KLineModel&) = delete;
  KLineModel& operator=(const KLineModel&) = delete;

  const KLineServices& services() const { return services_; }

  // Reads the current stock from the data provider: identity, name, shares, ex-rights
  // events and the bars of the current period and adjustment.
  void loadStock();
  // Lays the areas out again when the client rectangle changed.
  void setClient(Rect client);
  // Recomputes the visible range, the price scale, the formula values, the ex-rights
  // marks and the buttons from the state; posts the earlier-bars request when the range
  // reaches the oldest bars.
  void update();

  // Formulas.
  void bindMain(const std::u16string& name);
  void bindPane(KLinePane& pane, const std::u16string& name);
  // count panes; index >= 0 removes or inserts at that pane (the pane buttons).
  void buildPanes(int count, int index);
  void invalidateFormulas();
  // The full layout again, discarding dragged pane edges.
  void relayout();
  // The pane buttons at their places after a change of panes or of the single-pane mode.
  void placeButtons();
  // Moves pane j's top edge (0: the main chart's bottom) to y.
  void moveSplitter(int j, int y);

  // Queries.
  int fitCount() const;
  int barAt(Point p) const;      // -1 outside the bars
  int paneAt(Point p) const;     // -1 outside every pane
  int buttonAt(Point p) const;   // index into buttons(), -1 none
  int splitterAt(Point p) const; // pane whose top edge is under p, -1 none
  std::string valueUnderPointer(Point p) const;
  // Where pane i is drawn: in single-pane mode the shown pane takes the whole pane block.
  Rect paneArea(int i) const;
  bool paneShown(int i) const { return singlePane < 0 || i == singlePane; }
  bool infoBoxShown() const;
  // The bar whose values the formula titles show, counted from the first visible bar.
  int cursorOffset() const;
  bool hasVisibleBars() const { return !bars_.empty() && range.first >= 0 && fitCount() > 0; }
  std::vector<std::u16string> paneNames() const;
  FormulaData formulaData() const;

  Rect client() const { return client_; }
  const KLineLayout& layout() const { return layout_; }
  StockId stock() const { return stock_; }
  const std::string& stockName() const { return stockName_; }
  const std::vector<KBar>& bars() const { return bars_; }
  float circulatingShares() const { return circulatingShares_; }
  const PriceScale& scale() const { return scale_; }
  const PriceExtremes& extremes() const { return extremes_; }
  const std::vector<ExRightsMark>& marks() const { return marks_; }
  const std::vector<PaneButton>& buttons() const { return buttons_; }
  const std::vector<std::unique_ptr<KLinePane>>& panes() const { return panes_; }
  std::vector<std::unique_ptr<KLinePane>>& panes() { return panes_; }
  const FormulaInstance* mainFormula() const { return mainFormula_.get(); }
  bool mainHasValues() const { return mainHasValues_; }
  const std::u16string& mainFormulaName() const { return mainName_; }

  // The state the controller changes directly.
  KPeriod period() const;
  AdjustMode adjustMode() const;
  int barPitch;
  VisibleRange range;
  std::vector<int> selection;  // distinct bar indices in the order they were picked
  Point pointer{-1, -1};       // the last pointer position, (-1, -1) when none
  bool crossHairOn = false;
  int selectedPane = -1;
  int singlePane = -1;
  int pressedButton = -1;
  int hoverButton = -1;
  int hoverMark = -1;
  SidePanelKind sidePanel = SidePanelKind::Sectors;
  KLineDrag drag;
  std::vector<std::u16string> paneFormulaNames;  // the configured names, slot by slot

 private:
  void storeRange(VisibleRange next);
  void computeFormulas();
  void computeMarks();

  KLineServices services_;
  Rect client_{};
  KLineLayout layout_;
  VisibleRange storedRange_;  // the bounds of the last update, to see when they move
  StockId stock_ = 0;
  std::string stockName_;
  std::vector<KBar> bars_;
  std::vector<ExRightsRecord> events_;
  float circulatingShares_ = 0;
  std::int32_t financeReportDate_ = 0;
  AdvanceDecline advanceDecline_;

  PriceExtremes extremes_;
  PriceScale scale_;
  std::unique_ptr<FormulaInstance> mainFormula_;
  std::u16string mainName_;
  bool mainHasValues_ = false;
  std::vector<std::unique_ptr<KLinePane>> panes_;
  std::vector<PaneButton> buttons_;
  std::vector<ExRightsMark> marks_;
};

}  // namespace ostrel
