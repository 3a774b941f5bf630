/*
 * Serves the technical pool texts. TechnicalPools::text looks up the pool, loads the formula set
 * and finds the pool's formula by name. It then screens every stock of the snapshot through
 * screenPool and formats the hits with poolText. Texts are kept per pool id under a key made of
 * the snapshot's barsVersion and the formula set's version, and a new key drops them all. Failures
 * are not kept, so a later call tries again.
 */
#include "server/analysis/TechnicalPools.h"

#include <cstdio>

#include "formula/FormulaSetSource.h"
#include "market/MarketTime.h"
#include "market/MarketTypes.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// Which drawn line carries each house formula's buy (or, for pool 2, sell) mark.
constexpr PoolDefinition kPools[] = {
    {1, u"ZJMM", "#2"},    // DRAWTEXT(BUY,...)
    {2, u"ZJMM", "#3"},    // DRAWTEXT(SELL,...)
    {3, u"CDW", "#1"},     // DRAWICON(BUY,...)
    {4, u"CZQS", "#2"},    // DRAWTEXT(种,...)
    {5, u"ZLCPGJ", "#2"},  // DRAWICON(BUY,...)
    {6, u"DDXZ", "#1"},    // DRAWTEXT(BOTTOM,...)
    {7, u"DXJL", "#1"},    // DRAWICON(BUY,...)
    {8, u"DKNL", "#2"},    // DRAWICON(BUY,...)
};

// Returns the first formula of that name, searching the groups in set order.
std::optional<FormulaDefinition> findFormula(const FormulaSet& set, const std::u16string& name) {
  for (const FormulaGroup& group : set.groups)
    for (const FormulaDefinition& d : group.formulas)
      if (d.name == name) return d;
  return std::nullopt;
}

}  // namespace

const PoolDefinition* poolDefinition(int id) {
  for (const PoolDefinition& p : kPools)
    if (p.id == id) return &p;
  return nullptr;
}

ScreenResult screenPool(const PoolDefinition& pool, const FormulaDefinition& formula, const MarketSnapshot& market) {
  std::vector<ScreenStock> stocks;
  stocks.reserve(market.stocks.size());
  for (const MarketStock& s : market.stocks) stocks.push_back(ScreenStock{s.id, s.name});
  ScreenRequest request;
  request.formula = formula;
  request.line = pool.line;
  request.within = kPoolSignalBars;
  // Hands the screen each stock's daily bars from the snapshot; an unknown id, or one without
  // bars, yields false.
  const ScreenSource source = [&market](StockId id, std::vector<KBar>& bars, FormulaData& data) {
    const MarketStock* stock = market.find(id);
    if (stock == nullptr || stock->bars().empty()) return false;
    bars = stock->bars();
    data.stock = id;
    data.period = static_cast<int>(KPeriod::Day);
    return true;
  };
  return screenStocks(stocks, request, source);
}

std::string poolText(const ScreenResult& result) {
  std::string text;
  for (const ScreenHit& hit : result.hits) {
    const std::tm t = marketTime(hit.time);
    char line[160];
    std::snprintf(line, sizeof line, "%u\t%s\t%s\t%04d-%02d-%02d\n", hit.id, codeText(hit.id).c_str(),
                  gbkToUtf8(hit.name).c_str(), t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    text += line;
  }
  return text;
}

TechnicalPools::TechnicalPools(std::string formulaDir) : formulaDir_(std::move(formulaDir)) {}

std::optional<std::string> TechnicalPools::text(int id, const MarketSnapshot& market) {
  const PoolDefinition* pool = poolDefinition(id);
  if (pool == nullptr) return std::nullopt;
  // The formula set version is read on every call, so an edited formula folder changes the key.
  const std::string key = market.barsVersion + "|" + std::to_string(formulaSetVersion(formulaDir_));
  std::lock_guard lock(mutex_);
  // A new key drops every kept pool, since each was screened from older bars or formulas.
  if (key != key_) {
    pools_.clear();
    key_ = key;
  }
  if (auto kept = pools_.find(id); kept != pools_.end()) return kept->second;
  auto set = loadFormulaSet(formulaDir_);
  if (!set) return std::nullopt;
  auto formula = findFormula(*set, pool->formula);
  if (!formula) return std::nullopt;
  // The mutex stays held while screening, so concurrent requests wait rather than screen the same
  // pool twice.
  const ScreenResult result = screenPool(*pool, *formula, market);
  if (!result.ok) return std::nullopt;
  // An empty text is kept as well, so a pool with no hits is not screened again until the key
  // changes.
  return pools_[id] = poolText(result);
}

}  // namespace ostrel
