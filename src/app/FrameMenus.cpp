#include "app/FrameMenus.h"

#include <QMenu>
#include <QMenuBar>

#include "app/FrameCommands.h"
#include "formula/IndicatorCommands.h"
#include "views/kline/KLineController.h"

namespace ostrel {
namespace {

using Node = FrameMenuNode;

Node item(const char* text, int command) { return Node{text, command, {}}; }
Node separator() { return Node{}; }
Node menu(const char* text, std::vector<Node> children) { return Node{text, 0, std::move(children)}; }

constexpr const char* kPeriodTexts[] = {"5分钟图", "10分钟图", "15分钟图", "30分钟图", "60分钟图",
                                        "日线图",  "周线图",   "月线图",   "季线图",   "年线图"};
constexpr const char* kPaneTexts[] = {"一个窗口", "二个窗口", "三个窗口", "四个窗口", "五个窗口"};

// The formulas drawn over the price bars; the other indicator commands are 特色指标.
constexpr int kMainChartIndicators[] = {6028, 6029, 6001, 6024, 6010, 6019, 6021, 6027, 6050};

bool onMainChart(int command) {
  for (int c : kMainChartIndicators)
    if (c == command) return true;
  return false;
}

Node periods() {
  Node n{"分析周期", 0, {}};
  for (int p = 1; p <= 10; ++p) n.children.push_back(item(kPeriodTexts[p - 1], kPeriodCommandBase + p));
  return n;
}

Node adjust() {
  return menu("复权处理", {item("后复权", kAdjustBackwardCommand), item("前复权", kAdjustForwardCommand),
                           item("不复权", kAdjustNoneCommand)});
}

Node panes() {
  Node n{"窗口个数", 0, {}};
  for (int count = 1; count <= static_cast<int>(std::size(kPaneTexts)); ++count)
    n.children.push_back(item(kPaneTexts[count - 1], frame_command::kFirstPaneCount + count));
  return n;
}

// The indicator commands that have a menu text; main: those over the price bars, else the rest.
Node indicators(const char* title, bool main, bool all) {
  Node n{title, 0, {}};
  for (int c = kFirstIndicatorCommand; c <= kLastIndicatorCommand; ++c) {
    auto row = indicatorCommand(c);
    if (!row || row->command != c || *row->menuText == '\0') continue;
    if (all || onMainChart(c) == main) n.children.push_back(item(row->menuText, c));
  }
  return n;
}

Node pools() {
  return menu("股票池", {item("经典股票池", 4137), item("波段股票池", 4138), item("经典股票池", 4139),
                         item("智能股票池", 4140), item("经典股票池", 4141), separator(), item("指标选股", 4179),
                         item("最新做多股票池", 4168), item("最新做空股票池", 4169)});
}

std::vector<Node> buildMenuBar() {
  std::vector<Node> bar;
  bar.push_back(menu("系统(&S)", {item("免费注册", frame_command::kSignUp), item("重新登录", frame_command::kRelogin),
                                  separator(), item("退出系统", frame_command::kExit)}));
  bar.push_back(menu("报价(&Q)",
                     {item("报价分析", frame_command::kQuoteTable), item("自选股", frame_command::kUserStocks),
                      separator(), item("上证A股", 4087), item("深圳A股", 4089), item("沪深A股", 4091),
                      item("上证指数", 4093), item("深圳指数", 4094), item("中小板", 4095), item("创业板", 4096),
                      separator(), item("板块", frame_command::kBlocksTab),
                      item("加入自选股", frame_command::kAddUserStock)}));
  bar.push_back(menu("分析(&A)",
                     {item("即时分析", frame_command::kIntraday), item("技术分析", frame_command::kKLine),
                      item("公司信息", frame_command::kCompany), separator(), item("分时成交明细", 4124),
                      item("分价表", 4125), item("天眼看盘", 4098), item("财务分析", frame_command::kFinance),
                      menu("资金分析", {item("资金分析", 4130), item("资金净流", 4131), item("进场资金", 4132),
                                        item("离场资金", 4133), item("主散博弈", 4134), item("主力资金", 4135),
                                        item("买卖力道", 4126), item("量比", 4127), item("大单追踪", 4136)}),
                      separator(), periods(), adjust(), panes()}));
  bar.push_back(menu("大盘(&I)",
                     {item("上证180走势", 4110), item("上证指数走势", 4111), item("上证A股走势", 4112),
                      item("上证B股走势", 4113), item("上证50走势", 4114), item("深证100走势", 4115),
                      item("深证成指走势", 4116), item("深证综指走势", 4117), item("沪深300走势", 4118),
                      item("创业板指走势", 4119), item("中小板指走势", 4120), item("深证B指走势", 4121),
                      item("中小板指数", 4122)}));
  bar.push_back(menu("统计(&T)",
                     {item("连续上涨", 4045), item("连续下跌", 4046), item("涨幅前50名", 4047), item("跌幅前50名", 4048),
                      item("成交价前50名", 4049), item("成交价后50名", 4050), item("成交量前50名", 4051),
                      item("成交量后50名", 4052), item("成交额前50名", 4053), item("成交额后50名", 4054),
                      item("量比前50名", 4055), item("量比后50名", 4056), separator(), item("主力控盘排名", 4181),
                      item("主力增仓排名", 4182), separator(), item("主力控盘度", 4180)}));
  Node core = indicators("核心功能(&P)", false, true);
  core.children.push_back(separator());
  for (Node n : {item("短线诊断", 4014), item("形态诊断", 4015), item("技术诊断", 4017)}) core.children.push_back(n);
  core.children.push_back(pools());
  bar.push_back(std::move(core));
  bar.push_back(menu("资金(&M)",
                     {item("5日资金流入分析", 4074), item("10日资金流入分析", 4075), item("20日资金流入分析", 4076),
                      item("30日资金流入分析", 4077), item("20日资金流入明细", 4172), separator(),
                      item("资金净流入前50名", 4078), item("资金净流出前50名", 4079)}));
  bar.push_back(menu("资讯(&N)",
                     {item("今日要闻", 4143), item("重点公告", 4144), item("外围市场", 4145), item("市场传闻", 4146),
                      item("操盘策略", 4147), item("布局股票", 4148), item("最新公告", 4080), separator(),
                      item("大势研判", 4019), item("今日牛股", 4020), item("股市播报", 4021), item("名家观点", 4022),
                      item("热点板块", 4023), item("主力动向", 4024), item("数据研究", 4025), item("股票知识", 4026),
                      separator(), item("市场传闻", 4160), item("私募内参", 4161), item("指标公式", 4162),
                      item("高手经验", 4163), item("股票书籍", 4164), item("理财攻略", 4165), item("收藏宝典", 4166),
                      item("致富经", 4167)}));
  bar.push_back(menu("荐股大赛(&C)", {item("大赛首页", 4170), item("大赛规则", 4174), item("奖项设置", 4175),
                                      item("最新推荐", 4176), item("获奖高手", 4177), item("大赛社区", 4178)}));
  bar.push_back(menu("帮助(&H)", {item("帮助说明书", 4034), item("联系我们", 4035), item("在线客服", 4036),
                                  item("官方网站", 4018), item("产品介绍", 4159), separator(),
                                  item("关于 Ostrel", frame_command::kAbout)}));
  return bar;
}

}  // namespace

const std::vector<FrameMenuNode>& frameMenuBar() {
  static const std::vector<FrameMenuNode> bar = buildMenuBar();
  return bar;
}

FrameMenuNode framePopupMenu(int menuId) {
  switch (menuId) {
    case kMainChartMenuId: return indicators("主图指标", true, false);
    case kAdjustMenuId: return adjust();
    case kSpecialMenuId: return indicators("特色指标", false, false);
    case kPeriodMenuId: return periods();
    case kPoolMenuId: return pools();
    default: return {};
  }
}

void collectCommands(const FrameMenuNode& node, std::vector<int>& out) {
  if (node.command != 0) out.push_back(node.command);
  for (const FrameMenuNode& child : node.children) collectCommands(child, out);
}

void fillMenu(QMenu& menu, const FrameMenuNode& node, int checkedCommand) {
  for (const FrameMenuNode& child : node.children) {
    if (!child.children.empty()) {
      fillMenu(*menu.addMenu(QString::fromStdString(child.text)), child, checkedCommand);
    } else if (child.command == 0) {
      menu.addSeparator();
    } else {
      QAction* action = menu.addAction(QString::fromStdString(child.text));
      action->setData(child.command);
      if (checkedCommand != 0) {
        action->setCheckable(true);
        action->setChecked(child.command == checkedCommand);
      }
    }
  }
}

void fillMenuBar(QMenuBar& bar) {
  for (const FrameMenuNode& top : frameMenuBar()) fillMenu(*bar.addMenu(QString::fromStdString(top.text)), top);
}

}  // namespace ostrel
