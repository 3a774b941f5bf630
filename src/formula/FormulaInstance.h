#pragma once
// One formula bound to one chart area: its lines, its data and visible range, and the
// results of the last evaluation, kept until the data or the formula changes.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formula/DataContext.h"
#include "formula/FormulaDefinition.h"
#include "formula/FormulaLine.h"
#include "formula/FormulaRuntime.h"
#include "formula/FormulaTranslator.h"
#include "formula/ScriptEngine.h"
#include "formula/SharedBarArrays.h"

namespace ostrel {

class FormulaInstance {
 public:
  static constexpr float kInitialMinimum = 1e10f;
  static constexpr float kInitialMaximum = -1e7f;

  // Instances over the same bars may share their arrays; without bars, the instance
  // makes its own.
  FormulaInstance(const FormulaTranslator& translator, const FormulaFunctionTable& functions,
                  DrawingContext* drawing, std::shared_ptr<SharedBarArrays> bars = {});
  FormulaInstance(const FormulaInstance&) = delete;
  FormulaInstance& operator=(const FormulaInstance&) = delete;

  // Binds a formula; binding the id already bound does nothing. A parameter named like
  // a data name (C, CLOSE, ...) is dropped so the data name keeps its series.
  bool bind(const FormulaDefinition& definition);
  // The data to evaluate and the visible bars first..last.
  void setData(const FormulaData& data, int first, int last);
  // The bars changed in place (or anything else the results depend on): the next
  // compute evaluates again, over the bars as they are then.
  void invalidate();
  // False when nothing is bound or the data has no bar; otherwise evaluates as needed.
  bool compute();

  float minimum() const;
  float maximum() const;
  bool isBound() const;
  int formulaId() const;
  int type() const;
  int first() const;
  int last() const;
  // Read access for the views and the drawing code; stable until the next bind or compute.
  const std::vector<FormulaLine>& lines() const { return lines_; }
  const std::vector<float>& referenceValues() const { return referenceValues_; }
  const std::u16string& displayName() const { return displayName_; }
  const std::map<std::u16string, double, std::less<>>& parameters() const { return parameters_; }
  const DataContext& data() const { return runtime_->data(); }
  const FormulaRuntime& runtime() const { return *runtime_; }
  std::mutex& mutex() const { return mutex_; }

 private:
  void computeRange();

  const FormulaTranslator& translator_;
  int id_ = 0;
  int type_ = 0;
  std::u16string displayName_;
  std::u16string text_;
  std::vector<FormulaLine> lines_;
  std::vector<float> referenceValues_;
  std::map<std::u16string, double, std::less<>> parameters_;
  FormulaData data_;
  int first_ = 0;
  int last_ = -1;
  bool valuesDirty_ = true;
  bool rangeDirty_ = true;
  float minimum_ = kInitialMinimum;
  float maximum_ = kInitialMaximum;
  mutable std::mutex mutex_;
  std::shared_ptr<SharedBarArrays> bars_;
  std::unique_ptr<ScriptEngine> engine_;
  std::unique_ptr<FormulaRuntime> runtime_;
};

}  // namespace ostrel
