#pragma once
// The state of one K-line chart and everything computed from it: the layout of the client
// rectangle, the displayed stock's bars and the visible range, the price scale, the
// formulas computed over the visible bars, the ex-rights marks, the pane buttons and the
// side column. The input controller reads the data, changes the state and then calls
// update(), which leaves a snapshot for the renderers: they only read a const model, so a
// paint has no side effects and every paint of one state is the same.
#include <memory>
#include <string>
#include <vector>

#include "formula/FormulaInstance.h"
#include "gfx/Image.h"
#include "market/IntervalStats.h"
#include "market/MarketTypes.h"
#include "views/common/BarGeometry.h"
#include "views/common/LabelColours.h"
#include "views/kline/FormulaPicture.h"
#include "views/kline/KLineDataProvider.h"
#include "views/kline/KLineLayout.h"
#include "views/kline/PaneConfig.h"
#include "views/kline/drawings/DrawingEdit.h"
#include "views/kline/drawings/DrawingList.h"
#include "views/kline/drawings/DrawingPlacement.h"
#include "views/side/SidePanel.h"

namespace ostrel {

inline constexpr int kMaxPanes = 5;             // the most the pane buttons allow
inline constexpr int kPaneTitleRow = 17;        // a pane's formula title above its values
inline constexpr int kSplitterBand = 5;         // pixels each side of a pane edge
inline constexpr int kDateLabelRise = 17;       // the cursor's date box above the column bottom
inline constexpr int kExtremeLabelRise = 7;     // an extreme label's top above its price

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

// The skin images the chart draws: the pane buttons' (close, add, tip) and the DRAWICON
// strip; null where the skin lacks one.
struct KLineSkin {
  std::shared_ptr<const Image> buttons[3];
  std::shared_ptr<const Image> icons;
};

struct KLinePane {
  Rect rect;
  std::u16string name;  // the formula name the pane was built with
  std::unique_ptr<FormulaInstance> formula;
  bool hasValues = false;  // the formula computed over the visible bars
  FormulaPicture picture;  // the formula as the last update computed it
};

// A drag in progress: a pane splitter or a zoom rectangle.
struct KLineDrag {
  int splitter = -1;  // pane whose top is being dragged
  int splitterY = 0;
  bool zooming = false;
  Point zoomStart;
  Point zoomEnd;
};

// A range of bars picked for their figures: by a drag with Shift, or any drag once armed
// from the menu.
struct IntervalPick {
  bool armed = false;
  bool dragging = false;
  int from = -1;
  int to = -1;
  std::optional<IntervalStats> stats;  // shown in a panel until the pick is dropped
};

// What the chart shows of its stock, read from the data provider.
struct KLineStock {
  StockId id = 0;
  std::string name;  // UTF-8
  float circulatingShares = 0;
  std::int32_t financeReportDate = 0;
  AdvanceDecline advanceDecline;
  std::vector<ExRightsRecord> events;
  std::vector<KBar> bars;  // of the model's period and adjustment
  std::vector<float> priceFactors;  // adjusted / traded price of each bar; empty when traded
};

class KLineModel {
 public:
  KLineModel() = default;
  KLineModel(const KLineModel&) = delete;
  KLineModel& operator=(const KLineModel&) = delete;

  // Takes the stock's data; the formulas are computed again at the next update.
  void setStock(KLineStock stock);
  // Takes what the side column shows of the stock.
  void setSideData(SideData data);
  void setSkin(KLineSkin skin);
  // Lays the areas out again when the client rectangle changed.
  void setClient(Rect client);
  // Recomputes the visible range, the price scale, the formula values and their pictures,
  // the ex-rights marks, the buttons and the side column from the state, with the label
  // colours of the next paint. True when the visible range moved to near the oldest bars,
  // where the controller asks for earlier ones.
  bool update(LabelColours labels);

  // Formulas: the instances the controller binds; update() computes them.
  FormulaInstance* mainFormula() { return mainFormula_.get(); }
  void setMainFormula(std::unique_ptr<FormulaInstance> formula) { mainFormula_ = std::move(formula); }
  void setMainName(std::u16string name) { mainName_ = std::move(name); }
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
  // Whether Esc has something to end here: the cursor, a drawing tool or a selected
  // drawing, or a picked interval.
  bool takesEscape() const;
  // The bar whose values the formula titles show, counted from the first visible bar.
  int cursorOffset() const;
  bool hasVisibleBars() const { return !stock_.bars.empty() && range.first >= 0 && fitCount() > 0; }
  std::vector<std::u16string> paneNames() const;
  FormulaData formulaData() const;
  // Whether the side column shows a stock's quote panel (see LabelColours).
  bool showsStockQuote() const;

  Rect client() const { return client_; }
  const KLineLayout& layout() const { return layout_; }
  StockId stock() const { return stock_.id; }
  const std::string& stockName() const { return stock_.name; }
  const std::vector<KBar>& bars() const { return stock_.bars; }
  float circulatingShares() const { return stock_.circulatingShares; }
  const PriceScale& scale() const { return scale_; }
  const PriceExtremes& extremes() const { return extremes_; }
  const std::vector<ExRightsMark>& marks() const { return marks_; }
  const std::vector<PaneButton>& buttons() const { return buttons_; }
  const std::vector<std::unique_ptr<KLinePane>>& panes() const { return panes_; }
  std::vector<std::unique_ptr<KLinePane>>& panes() { return panes_; }
  const std::vector<float>& priceFactors() const { return stock_.priceFactors; }
  // How bars and prices map to the bars' area as the last update laid them out.
  ChartAxes axes() const;
  const FormulaPicture& mainPicture() const { return mainPicture_; }
  bool mainHasValues() const { return mainHasValues_; }
  const std::u16string& mainFormulaName() const { return mainName_; }
  const Image* iconStrip() const { return skin_.icons.get(); }
  const LabelColours& labels() const { return labels_; }
  const SideSnapshot& side() const { return side_; }

  // The state the controller changes directly.
  KPeriod period = KPeriod::Day;
  AdjustMode adjustMode = AdjustMode::None;
  int barPitch = kDefaultBarPitch;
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
  DrawingList drawings;        // the stock's drawings of every family; the period's family shows
  DrawingEdit drawingEdit;
  std::string drawingProblem;  // why the stock's drawing file did not read; empty when it did
  IntervalPick interval;

 private:
  bool storeRange(VisibleRange next);
  void computeFormulas();
  void computeMarks();
  void updateSide();

  Rect client_{};
  KLineLayout layout_;
  VisibleRange storedRange_;  // the bounds of the last update, to see when they move
  KLineStock stock_;
  std::uint64_t stockRevision_ = 0;  // counts setStock, so that the chips see new bars

  PriceExtremes extremes_;
  PriceScale scale_;
  std::unique_ptr<FormulaInstance> mainFormula_;
  std::u16string mainName_ = kDefaultMainFormula;
  bool mainHasValues_ = false;
  FormulaPicture mainPicture_;
  std::vector<std::unique_ptr<KLinePane>> panes_;
  KLineSkin skin_;
  std::vector<PaneButton> buttons_;
  std::vector<ExRightsMark> marks_;
  LabelColours labels_;
  SideSnapshot side_;
  std::uint64_t chipsRevision_ = 0;  // the stock and kind the side column's chips were computed for
  SidePanelKind chipsKind_ = SidePanelKind::None;
};

}  // namespace ostrel
