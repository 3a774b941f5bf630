#pragma once
// The main frame's menus as data: menu bar 126, the command bar's pop-up menus 209
// "主图指标", 225 "复权处理", 226 "特色指标", 228 "分析周期" and 229 "股票池", and menu 207
// "右键" that the charts and the quote table open. Each item carries the command it sends;
// the Qt side only turns the tree into QMenus.
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QMenuBar;

namespace ostrel {

struct ChartMenuChecks;

struct FrameMenuNode {
  std::string text;  // UTF-8; empty with command 0 and no children: a separator
  int command = 0;
  std::vector<FrameMenuNode> children;
  bool checkable = false;  // one of the period, window-count or adjustment items
};

inline constexpr int kContextMenuId = 207;
inline constexpr int kMainChartMenuId = 209;
inline constexpr int kAdjustMenuId = 225;
inline constexpr int kSpecialMenuId = 226;
inline constexpr int kPeriodMenuId = 228;
inline constexpr int kPoolMenuId = 229;

// The top-level menus of the menu bar, in order.
const std::vector<FrameMenuNode>& frameMenuBar();
// One of the pop-up menus above, 207 included (an empty node for another id).
FrameMenuNode framePopupMenu(int menuId);
// Every command of a tree, depth first.
void collectCommands(const FrameMenuNode& node, std::vector<int>& out);

// The checked items of the chart settings: the period, the window count and the adjustment.
std::vector<int> checkedCommands(const ChartMenuChecks& checks);

// QMenus of the tree; each action's data is its command, and the checkable items show a
// check mark when their command is in checked.
void fillMenu(QMenu& menu, const FrameMenuNode& node, const std::vector<int>& checked = {});
// The menu bar; each menu checks its items from checked() whenever it opens.
void fillMenuBar(QMenuBar& bar, std::function<std::vector<int>()> checked);

}  // namespace ostrel
