/*
 * Maps commands to the three diagnosis kinds, builds the verdict address from the kind's type and
 * the stock code, and decides when a press needs no request.
 */
#include "views/lists/TrendDiagnosisKinds.h"

#include "net/RankingReplies.h"
#include "net/WebPaths.h"
#include "platform/CommandNumbers.h"

namespace ostrel {
namespace {

constexpr DiagnosisKind kKinds[] = {
    {cmd::kPatternDiagnosis, "形态诊断", 1},
    {cmd::kShortTermDiagnosis, "短线诊断", 2},
    {cmd::kTechnicalDiagnosis, "技术诊断", 3},
};

}  // namespace

const DiagnosisKind* diagnosisKind(int command) {
  for (const DiagnosisKind& kind : kKinds)
    if (kind.command == command) return &kind;
  return nullptr;
}

std::string diagnosisAddress(const std::string& base, const DiagnosisKind& kind, StockId stock) {
  // The kind's type number and the stock's code text are the only query values.
  return webAddress(base, WebPage::TrendDiagnosis, {{"type", std::to_string(kind.type)}, {"code", codeText(stock)}});
}

std::optional<std::string> diagnosisRefusal(StockId stock) {
  // Stock 0 is tested before the index test, so it always gets the unclear-trend text.
  if (stock == 0) return std::string(kUnclearTrendText);
  if (isIndex(stock)) return std::string(kIndexRefusalText);
  return std::nullopt;
}

}  // namespace ostrel
