#include "formula/IndicatorCommands.h"

#include <array>

#include "formula/FormulaLibrary.h"

namespace ostrel {
namespace {

constexpr const char16_t* kFallbackName = u"ZYNT";

constexpr std::array<IndicatorCommand, 49> kCommands = {{
    {6001, u"JPMM", "金牌买卖点"},    {6003, u"CDW", "抄底王"},
    {6004, u"DKNL", ""},              {6005, u"DDXZ", "顶底先知"},
    {6006, u"QZXJ", "抢占先机"},      {6007, u"CZQS", "春种秋收"},
    {6008, u"JPBD", "金牌波段"},      {6009, u"DXJL", "短线精灵"},
    {6010, u"MMHJX", "买卖黄金线"},   {6011, u"JGZX", "机构之星"},
    {6012, u"ZZTL", "追涨套利"},      {6013, u"BYZJ", "博弈资金"},
    {6014, u"DXGS", ""},              {6015, u"DXMD", ""},
    {6016, u"DXTD", "短线逃顶"},      {6017, u"JGNL", "机构能量线"},
    {6018, u"TDZJ", "逃顶专家"},      {6019, u"YLZCW", "压力支撑位"},
    {6020, u"ZJQSX", ""},             {6021, u"ZLCPGJ", "主力操盘轨迹"},
    {6022, u"ZLJC", ""},              {6023, u"ZZMR", ""},
    {6024, u"ZJMM", "最佳买卖点"},    {6025, u"JNQB", ""},
    {6026, u"DLTJ", ""},              {6027, u"ZJGJ", "庄家轨迹"},
    {6028, u"MA", "均线指标(MA1)"},   {6029, u"MA2", "均线指标(MA2)"},
    {6030, u"ZXJC", "中线决策"},      {6031, u"DXJC", "短线决策"},
    {6032, u"MMJC", "买卖决策"},      {6033, u"ZLCB", ""},
    {6034, u"GZJC", ""},              {6035, u"ZLTJ", "主力统计"},
    {6036, u"MMDN", ""},              {6037, u"ZJZS", ""},
    {6038, u"DPZD", "大盘涨跌预测"},  {6039, u"SHTJ", "散户统计"},
    {6040, u"DXJC", ""},              {6041, u"ZXJC", ""},
    {6042, u"QLCX", ""},              {6043, u"GZJC", "跟庄建仓"},
    {6044, u"DLTJ", "大浪淘金"},      {6045, u"ZYNT", "庄影难逃"},
    {6046, u"DKNL", "多空能量"},      {6047, u"BDYJ", "波段赢家"},
    {6048, u"ZLZZ", "主力追踪"},      {6049, u"ZJCB", ""},
    {6050, u"BDW", "波段王"},
}};

}  // namespace

std::optional<IndicatorCommand> indicatorCommand(int command) {
  if (command < kFirstIndicatorCommand || command > kLastIndicatorCommand) return std::nullopt;
  for (const auto& row : kCommands) {
    if (row.command == command) return row;
  }
  return IndicatorCommand{command, kFallbackName, ""};
}

std::optional<int> indicatorFormulaId(FormulaLibrary& library, int command) {
  auto row = indicatorCommand(command);
  if (!row) return std::nullopt;
  FormulaLibraryHold hold(library);
  const FormulaDefinition* definition = library.findByName(row->formulaName);
  if (!definition) return std::nullopt;
  return definition->id;
}

}  // namespace ostrel
