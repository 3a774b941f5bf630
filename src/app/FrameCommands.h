#pragma once
// The main frame's page ids and the command numbers its menus, buttons, keys and views
// send. The chart, intraday, quote-table and analysis windows keep their own numbers
// beside their code; these are the ones the frame itself acts on.
namespace ostrel {

// Pages of the content panel; page − kFirstPage is the page's tab in the tab row.
inline constexpr int kQuotePage = 3000;
inline constexpr int kIntradayPage = 3001;
inline constexpr int kKLinePage = 3002;
inline constexpr int kCompanyPage = 3003;
inline constexpr int kUserStockPage = 3004;  // no view: the quote table with the user's stocks
inline constexpr int kFirstPage = kQuotePage;
inline constexpr int kPageCount = 5;

namespace frame_command {
inline constexpr int kIntraday = 4000;
inline constexpr int kKLine = 4001;
inline constexpr int kCompany = 4033;
inline constexpr int kAddUserStock = 4044;
inline constexpr int kQuoteTable = 4083;
inline constexpr int kUserStocks = 4084;
inline constexpr int kSkyEyeAlias = 4085;  // real-time page with the diagnosis column
inline constexpr int kFinance = 4086;
inline constexpr int kBlocksTab = 4097;
inline constexpr int kPeriodAlias = 4099;  // the same five-minute chart as 4100
inline constexpr int kFirstIndex = 4110;
inline constexpr int kLastIndex = 4122;
inline constexpr int kFormulaChoice = 4123;
inline constexpr int kFirstPaneCount = 4149;
inline constexpr int kLastPaneCount = 4158;
inline constexpr int kTradeHeat = 4171;
inline constexpr int kSignUp = 32775;
inline constexpr int kRelogin = 32776;
inline constexpr int kExit = 32777;
inline constexpr int kAbout = 32857;
// The navigation panel's tabs.
inline constexpr int kUserStockTab = 5009;
inline constexpr int kBlockTab = 5010;
inline constexpr int kFormulaTab = 5011;
// The command-bar buttons that open a pop-up menu.
inline constexpr int kMainChartMenu = 3501;
inline constexpr int kAdjustMenu = 3502;
inline constexpr int kSpecialMenu = 3503;
inline constexpr int kPeriodMenu = 3504;
inline constexpr int kPoolMenu = 3505;
}  // namespace frame_command

// Notifications of views to the frame beyond the ones in views/common/FrameNotifications.h.
inline constexpr int kRunCommandNotification = 4030;        // menu command, with a value
inline constexpr int kKLineFormulaNotification = 4034;      // formula id on the K-line page
inline constexpr int kNewsMessageNotification = 4051;       // the last pop-up message's page

}  // namespace ostrel
