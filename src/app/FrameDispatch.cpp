// The main frame's dispatch: what each menu command, key and view notification does.
#include <QKeyEvent>
#include <QTabBar>

#include "app/AnalysisWindows.h"
#include "app/CompanyPage.h"
#include "app/ContentPanel.h"
#include "app/FrameStatusBar.h"
#include "app/IntradayWindow.h"
#include "app/KLineWidget.h"
#include "app/MainFrame.h"
#include "app/NavigationPanel.h"
#include "app/QuoteTableWidget.h"
#include "app/WebCommands.h"
#include "formula/FormulaLibrary.h"
#include "formula/IndicatorCommands.h"
#include "market/MarketDataStore.h"
#include "market/UserStockList.h"
#include "net/HttpClient.h"
#include "net/WebPaths.h"
#include "platform/CommandNumbers.h"
#include "platform/TextCodec.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"
#include "views/table/QuoteTableModel.h"
#include "views/intraday/IntradayController.h"

#include <QDesktopServices>
#include <QUrl>

namespace ostrel {
namespace {

// The daily chart's period number, used by Enter, F5, F12 with Alt and the K-line command.
constexpr int kDailyPeriod = static_cast<int>(KPeriod::Day);
constexpr const char* kAddedText = "已加入自选股";
constexpr int kStatusMessageMs = 3000;
constexpr const char* kOfflineText = "脱机浏览时不能使用此功能，请登录后再试（系统 → 重新登录）。";

// The indices of the index commands, in command order.
struct IndexCommand {
  Market market;
  const char* code;
};
// Entry i belongs to command kFirstIndex + i; the static_assert keeps the thirteen entries in step
// with that range, so runCommand's lookup stays in bounds.
constexpr IndexCommand kIndexCommands[] = {
    {Market::SH, "1B0007"}, {Market::SH, "1A0001"}, {Market::SH, "1A0002"}, {Market::SH, "1A0003"},
    {Market::SH, "000016"}, {Market::SZ, "399004"}, {Market::SZ, "399001"}, {Market::SZ, "399106"},
    {Market::SZ, "399300"}, {Market::SZ, "399006"}, {Market::SZ, "399005"}, {Market::SZ, "399108"},
    {Market::SZ, "399107"}};
static_assert(std::size(kIndexCommands) == cmd::kLastIndex - cmd::kFirstIndex + 1);

// The quote-table categories of the menu's market items.
struct CategoryCommand {
  int command;
  int category;
};
constexpr CategoryCommand kCategoryCommands[] = {
    {cmd::kShanghaiA, kCategoryShanghaiA},           {cmd::kShenzhenA, kCategoryShenzhenA},
    {cmd::kAllA, kCategoryAllA},                     {cmd::kShanghaiIndices, kCategoryShanghaiIndex},
    {cmd::kShenzhenIndices, kCategoryShenzhenIndex}, {cmd::kSmeBoard, kCategorySme},
    {cmd::kChiNext, kCategoryChiNext}};

// Commands of the frame's own that show the real-time page with a side kind; the intraday
// window's commands show it too, in its chart mode unless they pick a list page.
struct IntradayCommand {
  int command;
  int sideKind;  // 0 keeps the current one
};
// A side kind of 0 keeps the side panel currently shown.
constexpr IntradayCommand kIntradayCommands[] = {
    {cmd::kIntraday, 0},
    {cmd::kDiagnosisColumn, static_cast<int>(SidePanelKind::Diagnosis)},
    {cmd::kFinance, static_cast<int>(SidePanelKind::Finance)},
};

// Quick commands of the keyboard wizard: rankings of a category by change, chart periods.
struct QuickRanking {
  int number;
  int category;
};
// Numbers typed in the wizard that list a category sorted by change.
constexpr QuickRanking kQuickRankings[] = {
    {60, kCategoryAllA}, {61, kCategoryShanghaiA}, {63, kCategoryShenzhenA}, {69, kCategorySme}, {612, kCategoryChiNext}};
struct QuickPeriod {
  int number;
  KPeriod period;
};
// 81, 82, 84, 86, 89: the intraday page with that many charts less 80.
constexpr int kQuickLayoutBase = 80;
// For example, 84 is 80 + 4 and shows four charts.
constexpr int kIntradayLayouts[] = {1, 2, 4, 6, 9};
constexpr QuickPeriod kQuickPeriods[] = {{92, KPeriod::Min5}, {93, KPeriod::Min15}, {94, KPeriod::Min30},
                                         {95, KPeriod::Min60}, {96, KPeriod::Day},   {97, KPeriod::Week},
                                         {98, KPeriod::Month}, {99, KPeriod::Year}};

// With this first value, the kKLineFormula notification also opens the formula choice.
constexpr std::uint32_t kFormulaChoiceValue = 1;  // the first value of notification kKLineFormula
constexpr const char* kF3Index = "1A0001";
constexpr const char* kF4Index = "399001";

}  // namespace

void MainFrame::showQuoteTable() {
  QuoteTableWidget& table = content_->quoteTable();
  // entering is false when the table is already shown, whether as 3000 or 3004, so re-showing it
  // does not reload or reselect.
  const bool entering = content_->currentPage() != kQuotePage && content_->currentPage() != kUserStockPage;
  content_->showPage(kQuotePage);
  if (!entering) return;
  // An empty model loads its category; a filled one only refreshes its rows.
  if (table.view().model().rowCount() == 0) table.showCategory(table.view().model().category);
  else table.view().input().refresh();
  // The list shows the stock the charts showed last, so that Enter opens it again.
  table.view().input().selectStock(store_.currentId());
  // Fresh quotes are asked for on every entry.
  store_.refreshQuoteTable();
}

void MainFrame::showQuoteCategory(int category, int sortColumn) {
  showQuoteTable();
  QuoteTableWidget& table = content_->quoteTable();
  // A negative sortColumn keeps the category's default order.
  if (sortColumn >= 0) table.showCategory({category}, sortColumn, true);
  else table.showCategory({category});
}

void MainFrame::showUserStocks() {
  showQuoteCategory(kCategoryUser);
  // No view of its own: the table shows the user's stocks under the fifth tab.
  content_->showPage(kUserStockPage);
}

void MainFrame::showKLine(int period) {
  content_->showPage(kKLinePage);
  content_->chart().view().input().setPeriod(static_cast<KPeriod>(period));
}

void MainFrame::showIntraday(IntradayMode mode, int subChart, int sideKind) {
  content_->showPage(kIntradayPage);
  content_->intraday().charts().setView(mode, subChart, sideKind);
}

void MainFrame::showIndex(StockId id) {
  if (!store_.selectId(id)) trace("-> the index could not be opened\n");
  showIntraday(IntradayMode::Chart);
}

void MainFrame::openStock(StockId id, bool keepIntraday) {
  // A stock opened from no list pages through the whole market.
  store_.setBrowseList(std::move(nextBrowseList_));
  nextBrowseList_.clear();
  if (!store_.selectId(id)) trace("-> the chosen stock could not be opened\n");
  // Staying on the intraday page needs both keepIntraday and that page being shown; any other case
  // opens the K-line page.
  if (keepIntraday && content_->currentPage() == kIntradayPage) showIntraday(IntradayMode::Chart);
  else content_->showPage(kKLinePage);
}

void MainFrame::addUserStock(StockId id) {
  // 0 stands for the current stock; with none, nothing is added.
  if (id == 0) id = store_.currentId();
  if (id == 0) return;
  users_.add(id, serviceNow());
  // A failed save is only traced; the list in memory has changed anyway.
  if (!users_.save()) trace("-> the user's stock list could not be saved\n");
  navigation_->userListChanged();
  // The quote table is told only if it exists, so this does not create it.
  if (content_->created(kQuotePage)) content_->quoteTable().view().input().userListChanged();
  navigation_->setCurrentIndex(NavigationPanel::kUserStockTab);
  status_->showMessage(QString::fromUtf8(kAddedText), kStatusMessageMs);
}

void MainFrame::removeUserStock(StockId id) {
  // The list is saved only when remove changed it.
  if (users_.remove(id) && !users_.save()) trace("-> the user's stock list could not be saved\n");
  navigation_->userListChanged();
  if (content_->created(kQuotePage)) content_->quoteTable().view().input().userListChanged();
}

void MainFrame::showCompany() {
  const int page = content_->currentPage();
  // On the list pages the highlighted row becomes the current stock first, so F10 shows that row's
  // company; no valid selection (such as -1) keeps the current stock.
  if (page == kQuotePage || page == kUserStockPage) {
    const QuoteTableModel& model = content_->quoteTable().view().model();
    const std::vector<StockId> rows = model.rowIds();
    if (model.selected >= 0 && model.selected < static_cast<int>(rows.size())) store_.selectId(rows[model.selected]);
  }
  content_->showPage(kCompanyPage);
}

void MainFrame::showFormula(int formulaId) {
  content_->showPage(kKLinePage);
  content_->chart().view().input().selectFormula(formulaId);
}

void MainFrame::quickCommand(int number) {
  // Lookups run in order: rankings, periods, intraday layouts, chart tools, then the shown page.
  for (const QuickRanking& ranking : kQuickRankings)
    if (ranking.number == number) return showQuoteCategory(ranking.category, kColumnChangePercent);
  for (const QuickPeriod& quick : kQuickPeriods)
    if (quick.number == number) return showKLine(static_cast<int>(quick.period));
  for (int charts : kIntradayLayouts)
    if (number == kQuickLayoutBase + charts) return content_->showIntradayLayout(charts);
  // The K-line chart's tools open the chart wherever they are typed.
  if (number == cmd::kDrawingToolbar || number == cmd::kIntervalStats) {
    runCommand(number, 0);
    return;
  }
  // Any other number is the shown view's own.
  if (content_->currentPage() == kIntradayPage) content_->intraday().command(number);
  else if (content_->currentPage() == kKLinePage) content_->chart().view().input().command(number);
}

AnalysisContext MainFrame::analysisContext() {
  AnalysisContext context;
  // An empty web base in the services falls back to webBaseUrl().
  context.webBase = services_.webBase.empty() ? webBaseUrl() : services_.webBase;
  context.userName = userName();
  context.http = HttpClient::instance();
  context.currentStock = store_.currentId();
  // Code and name are filled only when a stock is current.
  if (context.currentStock != 0) {
    context.currentCode = codeText(context.currentStock);
    context.currentName = gbkToUtf8(store_.codeList().nameOf(context.currentStock));
  }
  context.sink = this;
  context.formulas = services_.chart.library;
  return context;
}

bool MainFrame::runAnalysisCommand(int command) {
  // Each handled branch returns true through the comma expression.
  if (isRankingCommand(command)) return openRankingWindow(this, command, analysisContext()), true;
  if (isDiagnosisCommand(command)) return runDiagnosis(this, command, analysisContext()), true;
  // The content panel's rectangle in frame coordinates, where the pool windows are placed.
  const QRect panel(content_->mapTo(this, QPoint(0, 0)), content_->size());
  if (command == cmd::kTechnicalPool) return showTechnicalPoolWindow(this, panel, analysisContext()), true;
  if (command >= cmd::kFirstPoolTab && command <= cmd::kLastPoolTab)
    return selectTechnicalPoolTab(this, command, panel, analysisContext());
  if (command == cmd::kLongPool || command == cmd::kShortPool) {
    openLongShortPoolWindow(this, command == cmd::kLongPool ? LongShortPool::Long : LongShortPool::Short,
                            analysisContext());
    return true;
  }
  return false;
}

bool MainFrame::needsService(int command) {
  // These are the commands runAnalysisCommand and sign-up handle; any other command needs the
  // service only when webCommandPage gives it a page.
  if (isRankingCommand(command) || isDiagnosisCommand(command) || command == cmd::kTechnicalPool ||
      (command >= cmd::kFirstPoolTab && command <= cmd::kLastPoolTab) || command == cmd::kLongPool ||
      command == cmd::kShortPool || command == cmd::kSignUp)
    return true;
  const WebCommandContext web{services_.webBase, userName(), store_.currentId(), services_.runIniPath};
  return webCommandPage(command, web).has_value();
}

bool MainFrame::runCommand(int command, std::uint32_t value) {
  using namespace cmd;
  // Offline, a service command only shows the notice, and counts as handled.
  if (services_.offline && needsService(command)) {
    services_.notify(QString::fromUtf8(kOfflineText));
    return true;
  }
  for (const IntradayCommand& c : kIntradayCommands)
    if (c.command == command) return showIntraday(IntradayMode::Chart, 0, c.sideKind), true;
  if (auto change = intradayCommand(command))
    return showIntraday(change->keepMode ? IntradayMode::Chart : change->mode, change->subChart, change->sideKind), true;
  for (const CategoryCommand& c : kCategoryCommands)
    if (c.command == command) return showQuoteCategory(c.category), true;
  if (command >= kFirstIndex && command <= kLastIndex) {
    const IndexCommand& index = kIndexCommands[command - kFirstIndex];
    // An id that cannot be made shows nothing, but the command is still taken.
    if (auto id = makeStockId(index.market, index.code)) showIndex(*id);
    return true;
  }
  if (command >= kPeriodBase && command <= kLastPeriod) {
    // kPeriodBase + 3 shows period 3; kPeriodBase itself gives max(0, 1) = 1.
    showKLine(std::max(command - kPeriodBase, 1));  // kPeriodBase is a second five-minute item
    return true;
  }
  if (command >= cmd::kFirstIndicator && command <= cmd::kLastIndicator) {
    // The page is shown even with no library or no matching formula.
    content_->showPage(kKLinePage);
    if (services_.chart.library)
      if (auto id = indicatorFormulaId(*services_.chart.library, command)) showFormula(*id);
    return true;
  }
  // chart() creates the K-line view if needed, but its page is not shown for these commands.
  if (command >= kPaneCountBase && command <= kLastPaneCount) return content_->chart().view().input().command(command);
  switch (command) {
    case kKLine: showKLine(kDailyPeriod); return true;
    case kAdjustBackward:
    case kAdjustForward:
    case kAdjustNone: return content_->chart().view().input().command(command);
    case kDrawingToolbar:
    case kIntervalStats:
      content_->showPage(kKLinePage);
      // The tools show the K-line page first, unlike the adjustments.
      return content_->chart().view().input().command(command);
    case kCompany: showCompany(); return true;
    case kAddUserStock: addUserStock(value); return true;
    case kRemoveUserStock: removeUserStock(value); return true;
    case kQuoteTable: showQuoteTable(); return true;
    case kUserStocks: showUserStocks(); return true;
    case kBlocksTab:
    case kBlockTab: navigation_->setCurrentIndex(NavigationPanel::kBlockTab); return true;
    case kUserStockTab: navigation_->setCurrentIndex(NavigationPanel::kUserStockTab); return true;
    case kFormulaTab: navigation_->setCurrentIndex(NavigationPanel::kFormulaTab); return true;
    case kFormulaChoice: showFormulaChoice(); return true;
    case kMainChartMenu:
    case kAdjustMenu:
    case kSpecialMenu:
    case kPeriodMenu:
    case kPoolMenu: showPopupMenu(command); return true;
    case kSignUp:
      // The login window's 免费注册 page, without the user a browser page carries.
      QDesktopServices::openUrl(QUrl(QString::fromStdString(webAddress(services_.webBase, WebPage::SignUp))));
      return true;
    case kRelogin:
      // The flag marks this close as a relogin rather than an exit.
      relogin_ = true;
      close();
      return true;
    case kExit: close(); return true;
    case kAbout: showAbout(); return true;
    default: break;
  }
  // Analysis windows are tried before web pages; a false result passes the command on.
  if (runAnalysisCommand(command)) return true;
  const WebCommandContext web{services_.webBase, userName(), store_.currentId(), services_.runIniPath};
  return runWebCommand(this, command, web);  // false: passed on unhandled
}

void MainFrame::showFormulaChoice() {
  content_->showPage(kKLinePage);
  // The page is shown before the settings open, so they act on a visible chart.
  content_->chart().openIndicatorTabSettings();
}

void MainFrame::notifyFrame(int code, std::uint32_t first, std::uint32_t second) {
  // Nothing a view could ask for exists before the frame does (the stock-pool window made
  // with it selects its first pool at once).
  if (!constructed_) return;
  using namespace notification;
  switch (code) {
    case kSelectFormula: showFormula(static_cast<int>(first)); return;
    case kQuickCommand: quickCommand(static_cast<int>(first)); return;
    case kOpenStock: openStock(first, true); return;
    case kShowStock: openStock(first, second != 0); return;
    case kRunCommand: runCommand(static_cast<int>(first), second); return;
    case kShowIndex: {
      // first carries the market letters in 16 bits; second holds the code, masked by kCodeMask.
      // An unknown market shows nothing.
      const auto market = marketFromLetters(static_cast<std::uint16_t>(first));
      if (market) showIndex(makeStockId(*market, second & kCodeMask));
      return;
    }
    case kShowBlock:
      showQuoteTable();
      // The block id is the category's second value.
      content_->quoteTable().showCategory({kCategoryBlock, static_cast<std::int32_t>(first)});
      return;
    case kKLineFormula:
      // Value 1 selects the formula and opens the choice; any other value shows the daily chart
      // before selecting it.
      if (first == kFormulaChoiceValue) {
        showFormula(static_cast<int>(second));
        showFormulaChoice();
      } else {
        showKLine(kDailyPeriod);
        showFormula(static_cast<int>(second));
      }
      return;
    case kNewsMessage:
      // Without a stored link, nothing opens.
      if (!messageLink_.empty()) showNewsPage(this, messageLink_);
      return;
    default: tracef("-> notification %d is not the frame's\n", code); return;
  }
}

bool MainFrame::handleKey(QKeyEvent* event) {
  const int page = content_->currentPage();
  const bool onList = page == kQuotePage || page == kUserStockPage;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter toggles between the intraday and K-line pages; elsewhere it goes on to the page.
      if (page == kIntradayPage) return showKLine(kDailyPeriod), true;
      if (page == kKLinePage) return showIntraday(IntradayMode::Chart), true;
      return false;
    case Qt::Key_Escape: {
      // The charts' cursor modes and the intraday detail views take Esc themselves.
      if (page == kKLinePage && content_->chart().view().model().takesEscape()) return false;
      if (page == kIntradayPage) {
        const IntradayModel& chart = content_->intraday().charts().view(0).model();
        // Only the first intraday chart is checked.
        if (chart.mode != IntradayMode::Chart || chart.crossHairOn) return false;
      }
      showQuoteTable();
      return true;
    }
    case Qt::Key_F1: return showIntraday(IntradayMode::Ticks), true;
    case Qt::Key_F2: return showIntraday(IntradayMode::Minutes), true;
    case Qt::Key_F3:
    case Qt::Key_F4:
      // The key is taken even when no id can be made.
      if (auto id = makeStockId(event->key() == Qt::Key_F3 ? Market::SH : Market::SZ,
                                event->key() == Qt::Key_F3 ? kF3Index : kF4Index))
        showIndex(*id);
      return true;
    case Qt::Key_F5:
      // F5 goes from intraday to the daily chart, from a list to the selected stock, and from any
      // other page to intraday.
      if (page == kIntradayPage) showKLine(kDailyPeriod);
      else if (onList) content_->quoteTable().view().input().openSelected();
      else showIntraday(IntradayMode::Chart);
      return true;
    case Qt::Key_F6: showUserStocks(); return true;
    case Qt::Key_F10: showCompany(); return true;
    case Qt::Key_F11: {
      // The stock the page shows: the list's selected row (none: nothing), else the current stock.
      const QuoteTableModel& list = content_->quoteTable().view().model();
      // With no row selected the id is 0 and nothing is added; passing 0 on would make
      // addUserStock add the current stock instead.
      const StockId id = onList ? list.idAt(list.selected) : store_.currentId();
      if (id != 0) addUserStock(id);
      return true;
    }
    case Qt::Key_F12:
      // Alt+F12 is the K-line chart's drawing toolbar: the chart takes it itself.
      if (event->modifiers().testFlag(Qt::AltModifier))
        return page == kKLinePage ? false : runCommand(cmd::kDrawingToolbar, 0);
      // Plain F12 shows the quote table on every page.
      showQuoteTable();
      return true;
    default: return false;
  }
}

}  // namespace ostrel
