#pragma once
// The trend diagnosis dialog's texts and steps: the three kinds the commands open, the
// address of the verdict, the refusal for an index and the progress the dialog shows while
// it presents a verdict. Texts are UTF-8.
#include <optional>
#include <string>

#include "market/StockId.h"

namespace ostrel {

struct DiagnosisKind {
  int command;
  const char* title;  // the dialog caption
  int type;           // sent to the service
};

// "形态诊断" type 1, "短线诊断" 2, "技术诊断" 3, by their commands; nothing for another command.
const DiagnosisKind* diagnosisKind(int command);

inline constexpr const char* kDiagnosisCodeLabel = "股票代码:";
inline constexpr const char* kDiagnosisNameLabel = "股票名称:";
inline constexpr const char* kDiagnosisNote = "分析结果根据最近10个交易日数据计算";
inline constexpr const char* kDiagnoseButton = "诊断";
inline constexpr const char* kCloseButton = "关闭";
inline constexpr const char* kIndexRefusalText = "不能对指数进行诊断!";
inline constexpr const char* kCalculatingText = "正在计算...";

// The progress bar: 10 when the press is accepted, 30 once the address is built, 40 when a
// verdict arrived; then 3 more every 100 ms, 20 times, before the verdict shows; 100 at
// the end either way.
inline constexpr int kProgressAccepted = 10;
inline constexpr int kProgressAddressed = 30;
inline constexpr int kProgressVerdict = 40;
inline constexpr int kProgressStep = 3;
inline constexpr int kProgressSteps = 20;
inline constexpr int kProgressStepMs = 100;
inline constexpr int kProgressDone = 100;

// The diagnosis page of the kind's type for the stock, below base.
std::string diagnosisAddress(const std::string& base, const DiagnosisKind& kind, StockId stock);

// What a press on "诊断" does for the stock: the text shown at once without a request (an
// index is refused; no stock at all has no trend to tell), or nothing when the request
// is to be made.
std::optional<std::string> diagnosisRefusal(StockId stock);

}  // namespace ostrel
