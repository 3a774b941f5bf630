#pragma once
// The root of the formula engine: the shared translator and function table, and the
// factory of formula instances.
#include <memory>

#include "formula/BuiltinFunctions.h"
#include "formula/FormulaFunctionTable.h"
#include "formula/FormulaInstance.h"
#include "formula/FormulaTranslator.h"

namespace ostrel {

class FormulaEngine {
 public:
  FormulaEngine() { addBuiltinFunctions(functions_); }
  // Each instance gets its own runtime, data context, pool and script engine; instances
  // given the same bars share the arrays of the bars they compute over.
  std::unique_ptr<FormulaInstance> create(DrawingContext* drawing, std::shared_ptr<SharedBarArrays> bars = {}) const {
    return std::make_unique<FormulaInstance>(translator_, functions_, drawing, std::move(bars));
  }
  const FormulaTranslator& translator() const { return translator_; }
  // Built-in and drawing functions are added here before the first instance is created.
  FormulaFunctionTable& functions() { return functions_; }
  const FormulaFunctionTable& functions() const { return functions_; }

 private:
  FormulaTranslator translator_;
  FormulaFunctionTable functions_;
};

}  // namespace ostrel
