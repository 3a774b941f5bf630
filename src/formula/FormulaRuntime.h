#pragma once
// The formula engine's host inside the script engine: the variables with the data names
// (one slot per name), the element-wise series operators, the call dispatch and the
// series pool. Lines compiled at bind run on it directly; the others through the engine.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formula/CallCache.h"
#include "formula/CallTarget.h"
#include "formula/CompiledLine.h"
#include "formula/DataContext.h"
#include "formula/FormulaFunctionTable.h"
#include "formula/FormulaLine.h"
#include "formula/ScriptEngine.h"
#include "formula/SeriesPool.h"

namespace ostrel {

class DrawingContext;

class FormulaRuntime : public ScriptHost {
 public:
  // Statements one formula line may run; formula lines are single statements, so only a
  // malformed text that smuggles in a loop ever reaches it.
  static constexpr std::uint64_t kStatementLimit = 10000;

  // Registers itself as the engine's default host.
  FormulaRuntime(ScriptEngine& engine, const FormulaFunctionTable& functions, DrawingContext* drawing);
  FormulaRuntime(const FormulaRuntime&) = delete;
  FormulaRuntime& operator=(const FormulaRuntime&) = delete;

  bool get(std::u16string_view name, Value& out) override;
  bool set(std::u16string_view name, const Value& value) override;
  bool call(std::u16string_view name, std::span<const Value> arguments, Value& out) override;
  bool binary(HostOperator op, const Value& left, const Value& right, Value& out) override;
  bool negate(const Value& operand, Value& out) override;
  bool logicalNot(const Value& operand, Value& out) override;

  // Empties the variables and the outputs and frees every block of the pool.
  void reset();
  // Installs the data names of the context's bars and the parameters.
  void installDataNames(const std::map<std::u16string, double, std::less<>>& parameters, int first, int last);
  // Compiles the lines that runLines will be given; a line that cannot be compiled runs
  // through the script engine.
  void compileLines(const std::vector<FormulaLine>& lines);
  // Runs every line in order; a failing line keeps what it collected before failing.
  void runLines(std::vector<FormulaLine>& lines);

  // The slot of a variable name, made on first use.
  std::uint32_t slotOf(std::u16string_view name);
  // The value of a slot, nullptr while nothing was assigned to it.
  const Value* slotValue(std::uint32_t slot) const {
    return slots_[slot].defined ? &slots_[slot].value : nullptr;
  }
  void setSlot(std::uint32_t slot, const Value& value) {
    slots_[slot].value = value;
    slots_[slot].defined = true;
  }
  // The same address for every chain of operators of that shape (see CompiledLine), so
  // that a chain repeated on another line finds its result in the call cache.
  const void* chainKey(std::vector<std::uint32_t> shape);
  // The call cache, for results computed outside the call dispatch.
  const Value* cachedResult(const void* key, std::span<const Value> operands) { return calls_.find(key, operands); }
  void keepResult(const void* key, std::span<const Value> operands, const Value& result) {
    calls_.insert(key, operands, result);
  }
  // What call() does with a name; invoke() does it.
  CallTarget resolveCall(std::u16string_view name, std::size_t argumentCount, bool hiddenLine);
  bool invoke(const CallTarget& target, std::span<const Value> arguments, Value& out);

  // A new series from the pool; its contents are not cleared.
  Series newSeries(std::uint32_t length);
  DataContext& data() { return data_; }
  DrawingContext* drawing() const { return drawing_; }
  const FormulaLine* currentLine() const { return currentLine_; }
  const std::vector<Value>& outputs() const { return outputs_; }
  // The lines of the last run that failed, with the script error of each.
  struct LineError {
    std::size_t line = 0;
    ScriptErrorRecord error;
  };
  const std::vector<LineError>& lineErrors() const { return lineErrors_; }
  const SeriesPool& pool() const { return pool_; }
  const CallCache& calls() const { return calls_; }

 private:
  void collectPool();
  void forgetNames();

  struct Slot {
    Value value;
    bool defined = false;
  };

  ScriptEngine& engine_;
  const FormulaFunctionTable& functions_;
  DrawingContext* drawing_;
  DataContext data_;
  SeriesPool pool_;
  CallCache calls_;
  FormulaLine* currentLine_ = nullptr;
  std::vector<Slot> slots_;
  std::map<std::u16string, std::uint32_t, std::less<>> slotIndex_;
  std::vector<std::optional<CompiledLine>> compiled_;
  std::set<std::vector<std::uint32_t>> chainShapes_;
  std::vector<Value> outputs_;
  std::vector<LineError> lineErrors_;
  std::vector<const float*> referenced_;  // reused by every collect
};

// The names the runtime installs before each evaluation; a parameter may not take one.
bool isDataName(std::u16string_view name);

}  // namespace ostrel
