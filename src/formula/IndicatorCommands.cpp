/*
 * Maps each command in the contiguous indicator range to a row of a fixed table, indexed by
 * command minus cmd::kFirstIndicator. indicatorCommand supplies the fallback formula name for rows
 * that have none. indicatorFormulaId builds on indicatorCommand and looks the row's formula name
 * up in a FormulaLibrary to get its id.
 */
#include "formula/IndicatorCommands.h"

#include <array>

#include "formula/FormulaLibrary.h"

namespace ostrel {
namespace {

// The formula name given to any row whose formulaName is nullptr.
constexpr const char16_t* kFallbackName = u"ZYNT";

// The formula and menu text of each command in order; 6002 has no formula of its own.
struct IndicatorRow {
  const char16_t* formulaName;  // nullptr: the fallback
  const char* menuText;
};
// The array's size comes from the command range, so the initialiser must list exactly one row per
// command, in command order; the trailing comments name each pair. Several formula names occur in
// more than one row, and an empty menu text marks a command without a menu item.
constexpr std::array<IndicatorRow, cmd::kLastIndicator - cmd::kFirstIndicator + 1> kRows = {{
    {u"JPMM", "金牌买卖点"},           {nullptr, ""},  // 6001, 6002
    {u"CDW", "抄底王"},              {u"DKNL", ""},  // 6003, 6004
    {u"DDXZ", "顶底先知"},            {u"QZXJ", "抢占先机"},  // 6005, 6006
    {u"CZQS", "春种秋收"},            {u"JPBD", "金牌波段"},  // 6007, 6008
    {u"DXJL", "短线精灵"},            {u"MMHJX", "买卖黄金线"},  // 6009, 6010
    {u"JGZX", "机构之星"},            {u"ZZTL", "追涨套利"},  // 6011, 6012
    {u"BYZJ", "博弈资金"},            {u"DXGS", ""},  // 6013, 6014
    {u"DXMD", ""},                {u"DXTD", "短线逃顶"},  // 6015, 6016
    {u"JGNL", "机构能量线"},           {u"TDZJ", "逃顶专家"},  // 6017, 6018
    {u"YLZCW", "压力支撑位"},          {u"ZJQSX", ""},  // 6019, 6020
    {u"ZLCPGJ", "主力操盘轨迹"},        {u"ZLJC", ""},  // 6021, 6022
    {u"ZZMR", ""},                {u"ZJMM", "最佳买卖点"},  // 6023, 6024
    {u"JNQB", ""},                {u"DLTJ", ""},  // 6025, 6026
    {u"ZJGJ", "庄家轨迹"},            {u"MA", "均线指标(MA1)"},  // 6027, 6028
    {u"MA2", "均线指标(MA2)"},        {u"ZXJC", "中线决策"},  // 6029, 6030
    {u"DXJC", "短线决策"},            {u"MMJC", "买卖决策"},  // 6031, 6032
    {u"ZLCB", ""},                {u"GZJC", ""},  // 6033, 6034
    {u"ZLTJ", "主力统计"},            {u"MMDN", ""},  // 6035, 6036
    {u"ZJZS", ""},                {u"DPZD", "大盘涨跌预测"},  // 6037, 6038
    {u"SHTJ", "散户统计"},            {u"DXJC", ""},  // 6039, 6040
    {u"ZXJC", ""},                {u"QLCX", ""},  // 6041, 6042
    {u"GZJC", "跟庄建仓"},            {u"DLTJ", "大浪淘金"},  // 6043, 6044
    {u"ZYNT", "庄影难逃"},            {u"DKNL", "多空能量"},  // 6045, 6046
    {u"BDYJ", "波段赢家"},            {u"ZLZZ", "主力追踪"},  // 6047, 6048
    {u"ZJCB", ""},                {u"BDW", "波段王"},  // 6049, 6050
}};

}  // namespace

std::optional<IndicatorCommand> indicatorCommand(int command) {
  // The range is checked before indexing, so the subtraction below is never negative and the
  // size_t cast cannot wrap.
  if (command < cmd::kFirstIndicator || command > cmd::kLastIndicator) return std::nullopt;
  const IndicatorRow& row = kRows[static_cast<std::size_t>(command - cmd::kFirstIndicator)];
  return IndicatorCommand{command, row.formulaName ? row.formulaName : kFallbackName, row.menuText};
}

std::optional<int> indicatorFormulaId(FormulaLibrary& library, int command) {
  auto row = indicatorCommand(command);
  if (!row) return std::nullopt;
  // hold stays alive across findByName and the read of id, because definition points into the
  // library.
  FormulaLibraryHold hold(library);
  const FormulaDefinition* definition = library.findByName(row->formulaName);
  if (!definition) return std::nullopt;
  return definition->id;
}

}  // namespace ostrel
