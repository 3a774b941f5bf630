#pragma once
// The main frame's menus as data: menu bar 126 and the command bar's pop-up menus 209
// "主图指标", 225 "复权处理", 226 "特色指标", 228 "分析周期" and 229 "股票池". Each item
// carries the command it sends; the Qt side only turns the tree into QMenus.
#include <string>
#include <vector>

class QMenu;
class QMenuBar;

namespace ostrel {

struct FrameMenuNode {
  std::string text;  // UTF-8; empty with command 0 and no children: a separator
  int command = 0;
  std::vector<FrameMenuNode> children;
};

inline constexpr int kMainChartMenuId = 209;
inline constexpr int kAdjustMenuId = 225;
inline constexpr int kSpecialMenuId = 226;
inline constexpr int kPeriodMenuId = 228;
inline constexpr int kPoolMenuId = 229;

// The top-level menus of the menu bar, in order.
const std::vector<FrameMenuNode>& frameMenuBar();
// One of the pop-up menus above (an empty node for another id).
FrameMenuNode framePopupMenu(int menuId);
// Every command of a tree, depth first.
void collectCommands(const FrameMenuNode& node, std::vector<int>& out);

// QMenus of the tree; each action's data is its command. checkedCommand, when not 0, is
// shown checked (the current period of menu 228).
void fillMenu(QMenu& menu, const FrameMenuNode& node, int checkedCommand = 0);
void fillMenuBar(QMenuBar& bar);

}  // namespace ostrel
