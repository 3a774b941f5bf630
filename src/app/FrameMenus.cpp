/*
 * Describes the frame's menus as FrameMenuNode trees built from small helpers, then turns a tree
 * into QMenus in fillMenuTree. The menu bar is built once and kept, while each pop-up is built
 * anew per call. A node with children becomes a submenu, a node with command 0 and no children
 * becomes a separator, and any other node becomes an action whose data is its command. Check marks
 * come from a list of commands: setChecks ticks each checkable action whose command is listed, and
 * menu-bar menus reapply the list each time they open.
 */
#include "app/FrameMenus.h"

#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <initializer_list>

#include "formula/IndicatorCommands.h"
#include "platform/CommandNumbers.h"
#include "views/common/ChartSettings.h"
#include "views/kline/KLineModel.h"

namespace ostrel {
namespace {

using Node = FrameMenuNode;

Node item(const char* text, int command) { return Node{text, command, {}}; }
Node separator() { return Node{}; }
// A menu node always has command 0. It is drawn as a submenu only while it has children.
Node menu(const char* text, std::vector<Node> children) { return Node{text, 0, std::move(children)}; }
// Items whose commands follow one another from first.
std::vector<Node> family(int first, std::initializer_list<const char*> texts) {
  std::vector<Node> items;
  // Each command is first plus the item's index, so family(100, {"a", "b", "c"}) gives 100, 101
  // and 102.
  for (const char* text : texts) items.push_back(item(text, first + static_cast<int>(items.size())));
  return items;
}
std::vector<Node> joined(std::initializer_list<std::vector<Node>> parts) {
  std::vector<Node> all;
  // Parts are concatenated in the order given.
  for (const std::vector<Node>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

constexpr const char* kPeriodTexts[] = {"5分钟图", "10分钟图", "15分钟图", "30分钟图", "60分钟图",
                                        "日线图",  "周线图",   "月线图",   "季线图",   "年线图"};
// Window count n + 1 for n sub-panes, up to the most the chart takes.
constexpr const char* kWindowCountTexts[] = {"一个窗口", "二个窗口", "三个窗口", "四个窗口", "五个窗口", "六个窗口"};
// Keeps the text table in step with kMaxPanes: one text for each count from 0 to kMaxPanes
// sub-panes.
static_assert(std::size(kWindowCountTexts) == kMaxPanes + 1);

// The formulas drawn over the price bars; the other indicator commands are 特色指标.
constexpr const char16_t* kMainChartFormulas[] = {u"MA", u"MA2", u"JPMM", u"ZJMM", u"MMHJX", u"YLZCW", u"ZLCPGJ", u"ZJGJ", u"BDW"};

// Exact comparison of the row's formula name with each listed name.
bool onMainChart(const IndicatorCommand& row) {
  return std::any_of(std::begin(kMainChartFormulas), std::end(kMainChartFormulas),
                     [&row](const char16_t* name) { return std::u16string_view(name) == row.formulaName; });
}

Node checkable(Node node) {
  // Only direct children are marked, not deeper descendants.
  for (Node& child : node.children) child.checkable = true;
  return node;
}

Node periods() {
  Node n{"分析周期", 0, {}};
  // Periods count from 1: "5分钟图" sends kPeriodBase + 1 and "年线图" sends kPeriodBase + 10.
  for (int p = 1; p <= static_cast<int>(std::size(kPeriodTexts)); ++p)
    n.children.push_back(item(kPeriodTexts[p - 1], cmd::kPeriodBase + p));
  return checkable(n);
}

Node adjust() {
  return checkable(menu("复权处理", {item("后复权", cmd::kAdjustBackward), item("前复权", cmd::kAdjustForward),
                                     item("不复权", cmd::kAdjustNone)}));
}

Node windowCounts() {
  Node n{"窗口个数", 0, {}};
  // panes 0 ("一个窗口") sends kPaneCountBase + 0.
  for (int panes = 0; panes <= kMaxPanes; ++panes) n.children.push_back(item(kWindowCountTexts[panes], cmd::kPaneCountBase + panes));
  return checkable(n);
}

// Menu 207: the chart settings every chart and list shares.
Node contextMenu() {
  Node n = menu("右键", {periods(), windowCounts(), separator()});
  // The adjustment items are added flat after the separator, not as a submenu.
  for (Node adjustment : adjust().children) n.children.push_back(adjustment);
  return n;
}

// The indicator commands that have a menu text; main: those over the price bars, else the rest.
Node indicators(const char* title, bool main, bool all) {
  Node n{title, 0, {}};
  for (int c = cmd::kFirstIndicator; c <= cmd::kLastIndicator; ++c) {
    auto row = indicatorCommand(c);
    // Commands with no row or an empty menu text are left out.
    if (!row || *row->menuText == '\0') continue;
    // all keeps every listed command. Otherwise main true keeps the rows found in
    // kMainChartFormulas (MA, for example), and false keeps the rest.
    if (all || onMainChart(*row) == main) n.children.push_back(item(row->menuText, c));
  }
  return n;
}

Node pools() {
  return menu("股票池", {item("经典股票池", cmd::kClassicPool), item("波段股票池", cmd::kSwingPool),
                         item("经典股票池", cmd::kClassicPoolSuper), item("智能股票池", cmd::kSmartPool),
                         item("经典股票池", cmd::kCashPool), separator(), item("指标选股", cmd::kTechnicalPool),
                         item("最新做多股票池", cmd::kLongPool), item("最新做空股票池", cmd::kShortPool)});
}

std::vector<Node> buildMenuBar() {
  std::vector<Node> bar;
  bar.push_back(menu("系统(&S)", {item("免费注册", cmd::kSignUp), item("重新登录", cmd::kRelogin), separator(),
                                  item("退出系统", cmd::kExit)}));
  bar.push_back(menu("报价(&Q)",
                     {item("报价分析", cmd::kQuoteTable), item("自选股", cmd::kUserStocks), separator(),
                      item("上证A股", cmd::kShanghaiA), item("深圳A股", cmd::kShenzhenA), item("沪深A股", cmd::kAllA),
                      item("上证指数", cmd::kShanghaiIndices), item("深圳指数", cmd::kShenzhenIndices),
                      item("中小板", cmd::kSmeBoard), item("创业板", cmd::kChiNext), separator(),
                      item("板块", cmd::kBlocksTab), item("加入自选股", cmd::kAddUserStock)}));
  bar.push_back(menu("分析(&A)",
                     {item("即时分析", cmd::kIntraday), item("技术分析", cmd::kKLine), item("公司信息", cmd::kCompany),
                      item("画线工具", cmd::kDrawingToolbar), item("区间统计", cmd::kIntervalStats), separator(), item("分时成交明细", cmd::kTickDetails), item("分价表", cmd::kPriceDetails),
                      item("天眼看盘", cmd::kSkyEye), item("财务分析", cmd::kFinance),
                      menu("资金分析", {item("资金分析", cmd::kCapital), item("资金净流", cmd::kCapitalNet),
                                        item("进场资金", cmd::kCapitalIn), item("离场资金", cmd::kCapitalOut),
                                        item("主散博弈", cmd::kMainVsRetail), item("主力资金", cmd::kMainForce),
                                        item("买卖力道", cmd::kBuySellForce), item("量比", cmd::kVolumeRatio),
                                        item("大单追踪", cmd::kBigTrades)}),
                      separator(), periods(), adjust(), windowCounts()}));
  bar.push_back(menu("大盘(&I)", family(cmd::kFirstIndex, {"上证180走势", "上证指数走势", "上证A股走势", "上证B股走势",
                                                           "上证50走势", "深证100走势", "深证成指走势", "深证综指走势",
                                                           "沪深300走势", "创业板指走势", "中小板指走势", "深证B指走势",
                                                           "中小板指数"})));
  bar.push_back(menu("统计(&T)",
                     joined({family(cmd::kFirstRanking, {"连续上涨", "连续下跌", "涨幅前50名", "跌幅前50名",
                                                         "成交价前50名", "成交价后50名", "成交量前50名", "成交量后50名",
                                                         "成交额前50名", "成交额后50名", "量比前50名", "量比后50名"}),
                             {separator(), item("主力控盘排名", cmd::kControlRanking),
                              item("主力增仓排名", cmd::kAccumulationRanking), separator(),
                              item("主力控盘度", cmd::kControlDegree)}})));
  // Starts with every indicator command, then adds a separator, the three diagnoses and the pool
  // submenu.
  Node core = indicators("核心功能(&P)", false, true);
  for (Node n : {separator(), item("短线诊断", cmd::kShortTermDiagnosis), item("形态诊断", cmd::kPatternDiagnosis),
                 item("技术诊断", cmd::kTechnicalDiagnosis), pools()})
    core.children.push_back(n);
  bar.push_back(std::move(core));
  bar.push_back(menu("资金(&M)",
                     {item("5日资金流入分析", cmd::kCashFlow5Days), item("10日资金流入分析", cmd::kCashFlow10Days),
                      item("20日资金流入分析", cmd::kCashFlow20Days), item("30日资金流入分析", cmd::kCashFlow30Days),
                      item("20日资金流入明细", cmd::kCashFlowTable), separator(),
                      item("资金净流入前50名", cmd::kCashInflowTop), item("资金净流出前50名", cmd::kCashOutflowTop)}));
  bar.push_back(menu("资讯(&N)",
                     joined({{item("今日要闻", cmd::kTodaysNews), item("重点公告", cmd::kKeyNotices),
                              item("外围市场", cmd::kOverseasMarkets), item("市场传闻", cmd::kMarketRumours),
                              item("操盘策略", cmd::kStrategy), item("布局股票", cmd::kLayoutStocks),
                              item("最新公告", cmd::kLatestNotices), separator()},
                             family(cmd::kFirstNewsList, {"大势研判", "今日牛股", "股市播报", "名家观点", "热点板块",
                                                          "主力动向", "数据研究", "股票知识"}),
                             {separator()},
                             family(cmd::kFirstKnowledgeList, {"市场传闻", "私募内参", "指标公式", "高手经验", "股票书籍",
                                                               "理财攻略", "收藏宝典", "致富经"})})));
  bar.push_back(menu("荐股大赛(&C)",
                     joined({{item("大赛首页", cmd::kContest)},
                             family(cmd::kFirstContestPage, {"大赛规则", "奖项设置", "最新推荐", "获奖高手", "大赛社区"})})));
  bar.push_back(menu("帮助(&H)", {item("帮助说明书", cmd::kManual), item("联系我们", cmd::kContact),
                                  item("在线客服", cmd::kChat), item("官方网站", cmd::kWebSite),
                                  item("产品介绍", cmd::kProduct), separator(), item("关于 Ostrel", cmd::kAbout)}));
  return bar;
}

void setChecks(QMenu& menu, const std::vector<int>& checked) {
  for (QAction* action : menu.actions())
    if (action->isCheckable())
      action->setChecked(std::find(checked.begin(), checked.end(), action->data().toInt()) != checked.end());
}

void fillMenuTree(QMenu& menu, const FrameMenuNode& node, const std::vector<int>& checked,
                  const std::function<std::vector<int>()>& onOpen) {
  for (const FrameMenuNode& child : node.children) {
    if (!child.children.empty()) {
      // Submenus get the same checked list and onOpen, so each submenu sets its own marks and
      // connects its own aboutToShow.
      fillMenuTree(*menu.addMenu(QString::fromStdString(child.text)), child, checked, onOpen);
    } else if (child.command == 0) {
      menu.addSeparator();
    } else {
      QAction* action = menu.addAction(QString::fromStdString(child.text));
      // The command travels in the action's data; setChecks matches against it.
      action->setData(child.command);
      action->setCheckable(child.checkable);
    }
  }
  // Only this menu's direct actions are looked at; each submenu was handled in its own recursive
  // call.
  setChecks(menu, checked);
  // The menu is the connection's context, so the connection ends with the menu and the captured
  // reference is never used after it. onOpen is copied into the lambda.
  if (onOpen) QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, onOpen] { setChecks(menu, onOpen()); });
}

}  // namespace

const std::vector<FrameMenuNode>& frameMenuBar() {
  // A function-local static, built on the first call only.
  static const std::vector<FrameMenuNode> bar = buildMenuBar();
  return bar;
}

FrameMenuNode framePopupMenu(int menuId) {
  switch (menuId) {
    // Each call builds a fresh tree. An unknown id gives an empty node, which fills an empty menu.
    case kContextMenuId: return contextMenu();
    case kMainChartMenuId: return indicators("主图指标", true, false);
    case kAdjustMenuId: return adjust();
    case kSpecialMenuId: return indicators("特色指标", false, false);
    case kPeriodMenuId: return periods();
    case kPoolMenuId: return pools();
    default: return {};
  }
}

void collectCommands(const FrameMenuNode& node, std::vector<int>& out) {
  // Command 0 is skipped, so separators and submenu headers add nothing; duplicate commands are
  // kept.
  if (node.command != 0) out.push_back(node.command);
  for (const FrameMenuNode& child : node.children) collectCommands(child, out);
}

std::vector<int> checkedCommands(const ChartMenuChecks& checks) {
  // Order: period, window count, adjustment.
  return {checks.periodCommand, checks.paneCountCommand, checks.adjustCommand};
}

void fillMenu(QMenu& menu, const FrameMenuNode& node, const std::vector<int>& checked) {
  // No onOpen, so the marks stay as they were at fill time.
  fillMenuTree(menu, node, checked, {});
}

void fillMenuBar(QMenuBar& bar, std::function<std::vector<int>()> checked) {
  for (const FrameMenuNode& top : frameMenuBar())
    fillMenuTree(*bar.addMenu(QString::fromStdString(top.text)), top, checked ? checked() : std::vector<int>{}, checked);
}

}  // namespace ostrel
