#pragma once
// The numbers of the client's commands and notifications, in one place for every layer:
// the menu items and buttons the main frame runs (with the ranking lists of `net`, the
// indicator formulas of `formula` and the chart commands of `views` among them), the
// codes views and tool windows send the frame with two values, and the window messages
// that carry a number of their own. The command and notification numbers overlap (4033 is
// both the company page and "show an index"), so each kind has its own channel.
namespace ostrel {

namespace cmd {

// Pages and views.
inline constexpr int kIntraday = 4000;       // 即时分析
inline constexpr int kKLine = 4001;          // 技术分析
inline constexpr int kCompany = 4033;        // 公司信息
inline constexpr int kQuoteTable = 4083;     // 报价分析
inline constexpr int kUserStocks = 4084;     // 自选股
inline constexpr int kDiagnosisColumn = 4085;  // the intraday page with the diagnosis column
inline constexpr int kFinance = 4086;        // 财务分析
inline constexpr int kBlocksTab = 4097;      // 板块
inline constexpr int kFormulaChoice = 4123;  // the K-line page with the indicator tab settings
inline constexpr int kTradeHeat = 4171;      // the intraday page with 交易热度

// The user's stocks.
inline constexpr int kAddUserStock = 4044;     // 加入自选股: the passed stock, else the current one
inline constexpr int kRemoveUserStock = 4142;  // 删除: the passed stock

// Adjustment (复权处理).
inline constexpr int kAdjustBackward = 4011;  // 后复权
inline constexpr int kAdjustForward = 4012;   // 前复权
inline constexpr int kAdjustNone = 4013;      // 不复权

// Diagnosis dialogs.
inline constexpr int kShortTermDiagnosis = 4014;  // 短线诊断
inline constexpr int kPatternDiagnosis = 4015;    // 形态诊断
inline constexpr int kTechnicalDiagnosis = 4017;  // 技术诊断

// Quote-table categories.
inline constexpr int kShanghaiA = 4087;
inline constexpr int kShenzhenA = 4089;
inline constexpr int kAllA = 4091;
inline constexpr int kShanghaiIndices = 4093;
inline constexpr int kShenzhenIndices = 4094;
inline constexpr int kSmeBoard = 4095;
inline constexpr int kChiNext = 4096;

// Chart periods: kPeriodBase + period 1..10 (5分钟图 .. 年线图); kPeriodBase itself is a
// second five-minute item.
inline constexpr int kPeriodBase = 4099;
inline constexpr int kLastPeriod = 4109;
// Window counts of the K-line chart: kPaneCountBase + sub-pane count 0..9 (一个窗口 ..).
inline constexpr int kPaneCountBase = 4149;
inline constexpr int kLastPaneCount = 4158;

// Indices shown on the intraday page, 4110 上证180走势 .. 4122 中小板指数.
inline constexpr int kFirstIndex = 4110;
inline constexpr int kLastIndex = 4122;

// The intraday window: its list pages, sub-charts and side columns.
inline constexpr int kTickDetails = 4124;   // 分时成交明细
inline constexpr int kPriceDetails = 4125;  // 分价表
inline constexpr int kBuySellForce = 4126;  // 买卖力道
inline constexpr int kVolumeRatio = 4127;   // 量比
inline constexpr int kSkyEye = 4098;        // 天眼看盘: the big-order column
inline constexpr int kBigOrderColumn = 4128;
inline constexpr int kCapital = 4130;       // 资金分析
inline constexpr int kCapitalNet = 4131;    // 资金净流
inline constexpr int kCapitalIn = 4132;     // 进场资金
inline constexpr int kCapitalOut = 4133;    // 离场资金
inline constexpr int kMainVsRetail = 4134;  // 主散博弈
inline constexpr int kMainForce = 4135;     // 主力资金
inline constexpr int kBigTrades = 4136;     // 大单追踪

// Ranking lists (统计): 4045 连续上涨 .. 4056 量比后50名, in pairs top / bottom.
inline constexpr int kFirstRanking = 4045;
inline constexpr int kLastRanking = 4056;
inline constexpr int kControlRanking = 4181;       // 主力控盘排名
inline constexpr int kAccumulationRanking = 4182;  // 主力增仓排名

// The K-line chart's drawings and interval statistics.
inline constexpr int kDrawingToolbar = 4190;     // 画线工具: shows or hides the drawing toolbar
inline constexpr int kIntervalStats = 4191;      // 区间统计: the next drag picks a range of bars
inline constexpr int kDeleteDrawing = 4192;      // 删除: the selected drawing
inline constexpr int kDeleteAllDrawings = 4193;  // 删除本股所有画线
inline constexpr int kDrawingColourBase = 4200;  // + an index into kDrawingColours
inline constexpr int kDrawingLookBase = 4210;    // + an index into kDrawingLineLooks

// Stock pools.
inline constexpr int kLongPool = 4168;        // 最新做多股票池
inline constexpr int kShortPool = 4169;       // 最新做空股票池
inline constexpr int kTechnicalPool = 4179;   // 指标选股: the technical stock-pool window
inline constexpr int kFirstPoolTab = 5401;    // tabs of the technical stock-pool window
inline constexpr int kLastPoolTab = 5500;
inline constexpr int kFirstTechPool = 5410;   // 做多股票池 .. 多空能量: the tabs with a pool
inline constexpr int kLastTechPool = 5417;

// Indicator formulas of the menus 主图指标, 特色指标 and 核心功能(&P).
inline constexpr int kFirstIndicator = 6001;
inline constexpr int kLastIndicator = 6050;

// Pages of the web service, in the web-page dialog.
inline constexpr int kCashFlow5Days = 4074;
inline constexpr int kCashFlow10Days = 4075;
inline constexpr int kCashFlow20Days = 4076;
inline constexpr int kCashFlow30Days = 4077;
inline constexpr int kCashInflowTop = 4078;
inline constexpr int kCashOutflowTop = 4079;
inline constexpr int kLatestNotices = 4080;
inline constexpr int kClassicPool = 4137;
inline constexpr int kSwingPool = 4138;
inline constexpr int kClassicPoolSuper = 4139;
inline constexpr int kSmartPool = 4140;
inline constexpr int kCashPool = 4141;
inline constexpr int kTodaysNews = 4143;
inline constexpr int kKeyNotices = 4144;
inline constexpr int kOverseasMarkets = 4145;
inline constexpr int kMarketRumours = 4146;
inline constexpr int kStrategy = 4147;      // 操盘策略 (the command bar's 大盘决策)
inline constexpr int kLayoutStocks = 4148;  // 布局股票, in a wider dialog
inline constexpr int kCashFlowTable = 4172;
inline constexpr int kControlDegree = 4180;  // 主力控盘度

// Pages of the site, in the system's browser.
inline constexpr int kWebSite = 4018;         // 官方网站
inline constexpr int kFirstNewsList = 4019;   // 大势研判 .. 股票知识
inline constexpr int kLastNewsList = 4026;
inline constexpr int kFirstKnowledgeList = 4160;  // 市场传闻 .. 致富经
inline constexpr int kLastKnowledgeList = 4167;
inline constexpr int kManual = 4034;          // 帮助说明书
inline constexpr int kContact = 4035;         // 联系我们
inline constexpr int kChat = 4036;            // 在线客服: an outside chat page
inline constexpr int kChatButton = 4183;      // the command bar's 在线客服
inline constexpr int kProduct = 4159;         // 产品介绍
inline constexpr int kContest = 4170;         // 荐股大赛: 大赛首页
inline constexpr int kFirstContestPage = 4174;  // 大赛规则 .. 大赛社区
inline constexpr int kLastContestPage = 4178;

// The navigation panel's tabs.
inline constexpr int kUserStockTab = 5009;
inline constexpr int kBlockTab = 5010;
inline constexpr int kFormulaTab = 5011;

// Command-bar buttons that open a pop-up menu.
inline constexpr int kMainChartMenu = 3501;  // menu 209 主图指标
inline constexpr int kAdjustMenu = 3502;     // menu 225 复权处理
inline constexpr int kSpecialMenu = 3503;    // menu 226 特色指标
inline constexpr int kPeriodMenu = 3504;     // menu 228 分析周期
inline constexpr int kPoolMenu = 3505;       // menu 229 股票池

// The system menu.
inline constexpr int kSignUp = 32775;   // 免费注册
inline constexpr int kRelogin = 32776;  // 重新登录
inline constexpr int kExit = 32777;     // 退出系统
inline constexpr int kAbout = 32857;    // 关于 Ostrel

}  // namespace cmd

// Codes views and tool windows send the frame, each with two values.
namespace notification {

inline constexpr int kSelectFormula = 4025;  // formula id, onto the K-line main chart
inline constexpr int kQuickCommand = 4026;   // a quick command number of the keyboard wizard
inline constexpr int kOpenStock = 4027;      // StockId: kept on the intraday page, else the K-line page
inline constexpr int kShowStock = 4028;      // StockId; second value not 0: as kOpenStock, else the K-line page
inline constexpr int kRunCommand = 4030;     // a menu command with its value
inline constexpr int kShowIndex = 4033;      // market letters and code nibbles, on the intraday page
inline constexpr int kKLineFormula = 4034;   // first 1: the formula choice, else the daily chart; second a formula id
inline constexpr int kShowBlock = 4037;      // block id, in the quote table
inline constexpr int kNewsMessage = 4051;    // the last pop-up message's page

}  // namespace notification

// Window messages with a number of their own.
namespace window_message {

inline constexpr int kIntradayLayout = 4024;  // wParam: 1, 2, 4, 6 or 9 intraday charts

}  // namespace window_message

}  // namespace ostrel
