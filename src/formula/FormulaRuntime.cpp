/*
 * Serves the script engine as its host: every name becomes a numbered slot, and the 25 data names
 * hold the first slots. Reads, writes, calls and operators on series are answered from those
 * slots, the function table and a call cache. For each evaluation, installDataNames fills the
 * data-name slots. Then runLines runs each line either in its compiled form or through the engine,
 * with currentLine_ pointing at that line so drawing calls can collect their arguments into it.
 * Series results come from a pool, and after every line collectPool frees the blocks that no slot,
 * output or cached result refers to.
 */
#include "formula/FormulaRuntime.h"

#include <algorithm>
#include <array>

#include "formula/SeriesOperators.h"
#include "platform/Trace.h"

namespace ostrel {

namespace {

// The order matters. forgetNames gives these names slots 0 to 24 in this order, and
// installDataNames fills those slots by position: three per price array (HIGH, H and INDEXH share
// the high series), then DATE through DECLINE one each.
constexpr std::array<std::u16string_view, 25> kDataNames{
    u"HIGH", u"H", u"INDEXH", u"OPEN", u"O", u"INDEXO", u"LOW", u"L", u"INDEXL",
    u"CLOSE", u"C", u"INDEXC", u"VOL", u"V", u"INDEXV", u"AMOUNT", u"A", u"INDEXA",
    u"DATE", u"CAPITAL", u"PERIOD", u"DRAWNULL", u"DRAWDATA_SIZE", u"ADVANCE", u"DECLINE",
};

// Data names that formulas also write as calls, CLOSE() for CLOSE.
constexpr std::array<std::u16string_view, 7> kNamesCalledAsFunctions{
    u"OPEN", u"CLOSE", u"LOW", u"HIGH", u"VOL", u"AMOUNT", u"PERIOD",
};

// Drawing calls that on a hidden line only pass their first argument on.
constexpr std::array<std::u16string_view, 3> kPassThroughWhenHidden{u"STICKLINE", u"DRAWTEXT", u"DRAWICON"};

// Addresses that stand for the operators in the call cache.
constexpr char kOperatorKeys[3] = {};
// Only the three distinct addresses matter, not the bytes behind them. Each one keys the call
// cache for one operator, so a negation and a NOT of the same series get separate entries.
constexpr const char* kBinaryKey = &kOperatorKeys[0];
constexpr const char* kNegateKey = &kOperatorKeys[1];
constexpr const char* kNotKey = &kOperatorKeys[2];

constexpr double kInvalid = INVALID;
constexpr double kNoCapital = 10000000.0;
constexpr double kLotsPerTenThousandShares = 100.0;

template <std::size_t N>
bool contains(const std::array<std::u16string_view, N>& names, std::u16string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool isDataName(std::u16string_view name) { return contains(kDataNames, name); }

FormulaRuntime::FormulaRuntime(ScriptEngine& engine, const FormulaFunctionTable& functions, DrawingContext* drawing)
    : engine_(engine), functions_(functions), drawing_(drawing) {
  engine_.registerDefaultHost(this);
  engine_.setStatementLimit(kStatementLimit);
  forgetNames();
}

// The data names take the first slots, in the order of kDataNames.
void FormulaRuntime::forgetNames() {
  slots_.clear();
  slotIndex_.clear();
  chainShapes_.clear();
  for (auto name : kDataNames) slotOf(name);
}

std::uint32_t FormulaRuntime::slotOf(std::u16string_view name) {
  // A known name keeps its slot, and a new one gets the next index, so the first variable after
  // forgetNames gets slot 25.
  auto it = slotIndex_.find(name);
  if (it != slotIndex_.end()) return it->second;
  const auto slot = static_cast<std::uint32_t>(slots_.size());
  slots_.emplace_back();
  slotIndex_.emplace(std::u16string(name), slot);
  return slot;
}

// std::set keeps one node per distinct shape, and that node's address does not move while the set
// holds it. Equal shapes therefore get the same key until forgetNames clears the set.
const void* FormulaRuntime::chainKey(std::vector<std::uint32_t> shape) {
  return &*chainShapes_.insert(std::move(shape)).first;
}

bool FormulaRuntime::get(std::u16string_view name, Value& out) {
  auto it = slotIndex_.find(name);
  if (it == slotIndex_.end() || !slots_[it->second].defined) return false;
  out = slots_[it->second].value;
  return true;
}

bool FormulaRuntime::set(std::u16string_view name, const Value& value) {
  setSlot(slotOf(name), value);
  return true;
}

bool FormulaRuntime::call(std::u16string_view name, std::span<const Value> arguments, Value& out) {
  return invoke(resolveCall(name, arguments.size(), currentLine_ && currentLine_->hidden), arguments, out);
}

CallTarget FormulaRuntime::resolveCall(std::u16string_view name, std::size_t argumentCount, bool hiddenLine) {
  using Kind = CallTarget::Kind;
  // CLOSE() and the like read the variable's slot whatever the arguments are. CURRBARSCOUNT, and
  // calls with fewer arguments than the function's minimum, are refused, which makes call() return
  // false.
  if (contains(kNamesCalledAsFunctions, name)) return {Kind::Variable, nullptr, slotOf(name)};
  if (const FormulaFunction* f = functions_.find(name)) {
    if (name == u"CURRBARSCOUNT" || argumentCount < f->minimumArguments) return {Kind::Unhandled};
    return {Kind::Function, f};
  }
  if (hiddenLine) {
    // Only hidden lines get the hidden-line functions and the pass-through of STICKLINE, DRAWTEXT
    // and DRAWICON; on a drawn line these names fall through to Collect.
    if (const FormulaFunction* f = functions_.findHiddenLine(name)) return {Kind::HiddenLineFunction, f};
    if (contains(kPassThroughWhenHidden, name)) return {Kind::PassThrough};
  }
  // Pseudo-functions (Excute, DRAWBASELINE), drawing calls on drawn lines and unknown
  // names.
  return {Kind::Collect};
}

bool FormulaRuntime::invoke(const CallTarget& target, std::span<const Value> arguments, Value& out) {
  switch (target.kind) {
    case CallTarget::Kind::Variable: {
      const Value* v = slotValue(target.slot);
      if (!v) return false;
      out = *v;
      return true;
    }
    case CallTarget::Kind::Unhandled: return false;
    case CallTarget::Kind::Function: {
      const FormulaFunction* f = target.function;
      if (!arguments.empty() && arguments[0].isSeries() && arguments[0].asSeries().length == 0) return false;
      if (!f->argumentsOnly) return f->body(*this, arguments, out);
      // Functions marked argumentsOnly are cached by function and argument values, so a repeated
      // call with the same arguments returns the first result until the cache drops it. Other
      // functions run every time.
      if (const Value* cached = calls_.find(f, arguments)) {
        out = *cached;
        return true;
      }
      if (!f->body(*this, arguments, out)) return false;
      calls_.insert(f, arguments, out);
      return true;
    }
    case CallTarget::Kind::HiddenLineFunction: return target.function->body(*this, arguments, out);
    case CallTarget::Kind::PassThrough: out = arguments.empty() ? Value() : arguments[0]; return true;
    case CallTarget::Kind::Collect: break;
  }
  // Every argument goes to the drawing code.
  for (const Value& a : arguments) {
    // Each argument is kept twice. outputs_ holds it for the whole run, which also keeps its
    // series alive through collectPool, and the current line's values hold it for the drawing
    // code. The result is the first argument, so A:=DRAWBASELINE(X) leaves X in A.
    outputs_.push_back(a);
    if (currentLine_) currentLine_->values.push_back(a);
  }
  out = arguments.empty() ? Value() : arguments[0];
  return true;
}

bool FormulaRuntime::binary(HostOperator op, const Value& left, const Value& right, Value& out) {
  if (!left.isSeries() && !right.isSeries()) return false;
  const auto a = SeriesOperand::of(left), b = SeriesOperand::of(right);
  if (!a || !b) return false;
  // The operator code is the first cache operand, so C+O and C-O over the same series get separate
  // entries.
  const Value operands[] = {Value::integer(static_cast<std::int32_t>(op)), left, right};
  if (const Value* cached = calls_.find(kBinaryKey, operands)) {
    out = *cached;
    return true;
  }
  // The result takes the series operand's length, or the left one's when both are series. For
  // CLOSE*2 over 100 bars, the result has 100 elements.
  const Series result = newSeries(a->isSeries ? a->length : b->length);
  applySeriesOperator(op, *a, *b, result);
  out = Value::series(result);
  calls_.insert(kBinaryKey, operands, out);
  return true;
}

bool FormulaRuntime::negate(const Value& operand, Value& out) {
  if (!operand.isSeries()) return false;
  if (const Value* cached = calls_.find(kNegateKey, {&operand, 1})) {
    out = *cached;
    return true;
  }
  const Series in = operand.asSeries();
  const Series result = newSeries(in.length);
  for (std::uint32_t i = 0; i < in.length; ++i) result.data[i] = -in.data[i];
  out = Value::series(result);
  calls_.insert(kNegateKey, {&operand, 1}, out);
  return true;
}

// As the logical series operators: INVALID stays INVALID, else 1 where the bar is 0.
bool FormulaRuntime::logicalNot(const Value& operand, Value& out) {
  if (!operand.isSeries()) return false;
  if (const Value* cached = calls_.find(kNotKey, {&operand, 1})) {
    out = *cached;
    return true;
  }
  const Series in = operand.asSeries();
  const Series result = newSeries(in.length);
  for (std::uint32_t i = 0; i < in.length; ++i) {
    const float v = in.data[i];
    // Example: bars 0, 3 and INVALID give 1, 0 and INVALID.
    result.data[i] = v == INVALID ? INVALID : v == 0 ? 1.0f : 0.0f;
  }
  out = Value::series(result);
  calls_.insert(kNotKey, {&operand, 1}, out);
  return true;
}

Series FormulaRuntime::newSeries(std::uint32_t length) {
  return Series{pool_.allocate(static_cast<std::size_t>(length) * sizeof(float)), length};
}

void FormulaRuntime::reset() {
  // Slots are emptied but keep their names and numbers, so slot numbers handed out earlier still
  // name the same variables. The outputs and the cache are emptied along with the pool because
  // series in them may live there.
  for (Slot& slot : slots_) slot = Slot{};
  outputs_.clear();
  calls_.clear();
  pool_.reset();
  currentLine_ = nullptr;
}

void FormulaRuntime::installDataNames(const std::map<std::u16string, double, std::less<>>& parameters, int first,
                                      int last) {
  for (const auto& [name, value] : parameters)
    if (!isDataName(name)) set(name, Value::real(value));
  // Nothing writes to a data name's series: every result goes to a new one of the pool.
  auto series = [](const std::vector<float>& v) {
    return Value::series(Series{const_cast<float*>(v.data()), static_cast<std::uint32_t>(v.size())});
  };
  // Three names each, in the order of kDataNames.
  const std::vector<float>* const arrays[] = {&data_.high(),  &data_.open(),   &data_.low(),
                                              &data_.close(), &data_.volume(), &data_.amount()};
  // Slots 0 to 17 are taken to be the names of the six price arrays, which holds because
  // forgetNames ran through kDataNames in order.
  std::uint32_t slot = 0;
  for (const std::vector<float>* a : arrays)
    for (int k = 0; k < 3; ++k) setSlot(slot++, series(*a));
  const FormulaData& d = data_.data();
  // CAPITAL is circulatingShares times 100 once a finance report date is set, and the fixed
  // 10000000 otherwise. DRAWDATA_SIZE counts the bars from first to last inclusive, so first 10
  // and last 59 give 50.
  const Value rest[] = {
      series(data_.date()),
      Value::real(d.financeReportDate > 0 ? d.circulatingShares * kLotsPerTenThousandShares : kNoCapital),
      Value::real(periodCode(d.period)),
      Value::real(kInvalid),
      Value::real(static_cast<double>(last) - first + 1),
      Value::real(d.advance),
      Value::real(d.decline),
  };
  for (const Value& v : rest) setSlot(slot++, v);
}

void FormulaRuntime::compileLines(const std::vector<FormulaLine>& lines) {
  forgetNames();
  compiled_.clear();
  for (const auto& line : lines) compiled_.push_back(CompiledLine::compile(line.script, line.hidden != 0, *this));
}

void FormulaRuntime::runLines(std::vector<FormulaLine>& lines) {
  outputs_.clear();
  lineErrors_.clear();
  // Compiled forms are used only when their count matches the lines given; otherwise every line
  // runs through the engine.
  const bool compiled = compiled_.size() == lines.size();
  ScriptErrorRecord error;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FormulaLine& line = lines[i];
    currentLine_ = &line;
    line.values.clear();
    bool ok;
    if (compiled && compiled_[i]) {
      ok = compiled_[i]->run(*this, error);
    } else {
      ok = engine_.runWide(line.script);
      if (!ok) error = engine_.error();
    }
    if (!ok) {
      lineErrors_.push_back(LineError{i, error});
      if (traceEnabled()) tracef("-> formula line failed: %s at \"%s\"", error.message.c_str(), error.context.c_str());
    }
    collectPool();
  }
  currentLine_ = nullptr;
}

// The pool frees what neither the variables, the outputs nor the call cache refer to;
// cache entries naming a freed buffer go, and so may the results only they held.
void FormulaRuntime::collectPool() {
  // Dropping cache entries can orphan the results those entries held, so the loop repeats until a
  // pass drops nothing: free, drop, then free again.
  do {
    referenced_.clear();
    for (const Slot& slot : slots_)
      if (slot.defined && slot.value.isSeries()) referenced_.push_back(slot.value.asSeries().data);
    for (const auto& v : outputs_)
      if (v.isSeries()) referenced_.push_back(v.asSeries().data);
    calls_.appendResults(referenced_);
    pool_.collect(referenced_);
  } while (calls_.dropUnless([&](const float* buffer) { return !pool_.isFreeBlock(buffer); }));
}

}  // namespace ostrel
