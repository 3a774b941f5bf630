#include "formula/FormulaInstance.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Trace.h"

namespace ostrel {

namespace {

// Leading number of a parameter default; unreadable text reads as 0.
double readReal(const std::u16string& text) {
  std::string ascii;
  for (char16_t c : text) ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return std::strtod(ascii.c_str(), nullptr);
}

// Which collected values of a line count for the range, and how many it needs.
struct RangeRule {
  std::u16string_view kind;
  std::size_t needed;
  std::size_t indices[2];
  std::size_t count;
};

constexpr RangeRule kRangeRules[] = {
    {u"DRAWBASELINE", 1, {0, 0}, 1}, {u"DRAWLINE", 1, {0, 0}, 1}, {u"STICKLINE", 5, {1, 2}, 2},
    {u"DRAWTEXT", 2, {1, 0}, 1},     {u"DRAWICON", 2, {1, 0}, 1}, {u"DRAWBAND", 4, {0, 2}, 2},
};

// Widens minimum and maximum by the valid values of [begin, end) exactly as widening
// one value after another would, the first of equal values staying. Sixteen running
// pairs keep the comparisons independent; they are held as four vectors of four, so that
// they stay in registers (lane k of vector j takes the values at 4 j + k of each run of
// sixteen). Equal values other than zeros have the same bits, so the order of the pairs
// only shows in a zero extreme: one value after another, the extreme becomes the first
// zero of the sequence (the old extreme first) and no later zero, of either sign,
// replaces it.
void widenOver(const float* begin, const float* end, float& minimum, float& maximum) {
  using Lanes = float __attribute__((vector_size(16)));
  using Mask = std::int32_t __attribute__((vector_size(16)));
  constexpr int kVectors = 4, kWidth = 4, kLanes = kVectors * kWidth;
  const Lanes invalid = {INVALID, INVALID, INVALID, INVALID};
  const Lanes low = {minimum, minimum, minimum, minimum}, high = {maximum, maximum, maximum, maximum};
  Lanes lows[kVectors] = {low, low, low, low}, highs[kVectors] = {high, high, high, high};
  // Four named pairs, as the compiler keeps an indexed array in memory.
  Lanes l0 = low, l1 = low, l2 = low, l3 = low, h0 = high, h1 = high, h2 = high, h3 = high;
  auto widen = [&](const float* at, Lanes& lo, Lanes& hi) {
    Lanes v;
    std::memcpy(&v, at, sizeof v);
    const Mask valid = v != invalid;
    const Mask lower = valid & (v < lo), higher = valid & (hi < v);
    lo = (Lanes)(((Mask)v & lower) | ((Mask)lo & ~lower));
    hi = (Lanes)(((Mask)v & higher) | ((Mask)hi & ~higher));
  };
  const float* p = begin;
  for (; end - p >= kLanes; p += kLanes) {
    widen(p, l0, h0);
    widen(p + kWidth, l1, h1);
    widen(p + 2 * kWidth, l2, h2);
    widen(p + 3 * kWidth, l3, h3);
  }
  lows[0] = l0, lows[1] = l1, lows[2] = l2, lows[3] = l3;
  highs[0] = h0, highs[1] = h1, highs[2] = h2, highs[3] = h3;
  float lo[kLanes], hi[kLanes];
  std::memcpy(lo, lows, sizeof lo);
  std::memcpy(hi, highs, sizeof hi);
  auto widenOne = [](float v, float& low, float& high) {
    const bool valid = v != INVALID;
    low = (valid & (v < low)) ? v : low;
    high = (valid & (high < v)) ? v : high;
  };
  for (; p < end; ++p) widenOne(*p, lo[0], hi[0]);
  float newMinimum = minimum, newMaximum = maximum;
  for (int k = 0; k < kLanes; ++k) {
    if (lo[k] < newMinimum) newMinimum = lo[k];
    if (newMaximum < hi[k]) newMaximum = hi[k];
  }
  auto firstZero = [&](float old) {
    if (old == 0) return old;
    for (p = begin; p < end; ++p)
      if (*p == 0) return *p;
    return old;
  };
  minimum = newMinimum == 0 ? firstZero(minimum) : newMinimum;
  maximum = newMaximum == 0 ? firstZero(maximum) : newMaximum;
}

}  // namespace

FormulaInstance::FormulaInstance(const FormulaTranslator& translator, const FormulaFunctionTable& functions,
                                 DrawingContext* drawing, std::shared_ptr<SharedBarArrays> bars)
    : translator_(translator),
      bars_(bars ? std::move(bars) : std::make_shared<SharedBarArrays>()),
      engine_(std::make_unique<ScriptEngine>()),
      runtime_(std::make_unique<FormulaRuntime>(*engine_, functions, drawing)) {}

bool FormulaInstance::bind(const FormulaDefinition& definition) {
  std::lock_guard lock(mutex_);
  if (!text_.empty() && definition.id == id_) return true;
  parameters_.clear();
  for (const auto& p : definition.parameters) {
    if (isDataName(p.name)) {
      trace("-> formula parameter named like a data name is ignored");
      continue;
    }
    parameters_[p.name] = readReal(p.defaultValue);
  }
  std::vector<FormulaLine> lines;
  if (!translator_.parseFormula(definition.text, lines)) return false;
  lines_ = std::move(lines);
  runtime_->compileLines(lines_);
  text_ = definition.text;
  referenceValues_ = definition.referenceValues;
  displayName_ = definition.displayName;
  id_ = definition.id;
  type_ = definition.type;
  valuesDirty_ = rangeDirty_ = true;
  return true;
}

void FormulaInstance::setData(const FormulaData& data, int first, int last) {
  std::lock_guard lock(mutex_);
  if (first != first_ || last != last_) rangeDirty_ = true;
  // A bar vector that grew or shrank in place is new data as well.
  const std::size_t oldSize = data_.bars ? data_.bars->size() : 0;
  const std::size_t newSize = data.bars ? data.bars->size() : 0;
  if (!(data == data_) || oldSize != newSize || runtime_->data().barCount() != newSize)
    valuesDirty_ = rangeDirty_ = true;
  data_ = data;
  first_ = first;
  last_ = last;
}

void FormulaInstance::invalidate() {
  std::lock_guard lock(mutex_);
  valuesDirty_ = rangeDirty_ = true;
  bars_->markChanged();
}

bool FormulaInstance::compute() {
  std::lock_guard lock(mutex_);
  if (lines_.empty() || !data_.bars || data_.bars->empty()) return false;
  if (valuesDirty_) {
    runtime_->reset();
    runtime_->data().rebuild(data_, *bars_);
    runtime_->installDataNames(parameters_, first_, last_);
    runtime_->runLines(lines_);
    valuesDirty_ = false;
  }
  if (rangeDirty_) {
    computeRange();
    rangeDirty_ = false;
  }
  return true;
}

void FormulaInstance::computeRange() {
  minimum_ = kInitialMinimum;
  maximum_ = kInitialMaximum;
  auto widen = [&](double v) {
    minimum_ = std::min(minimum_, static_cast<float>(v));
    maximum_ = std::max(maximum_, static_cast<float>(v));
  };
  for (const auto& line : lines_) {
    if (line.hidden) continue;
    const auto rule = std::find_if(std::begin(kRangeRules), std::end(kRangeRules),
                                   [&](const RangeRule& r) { return r.kind == line.kind; });
    if (rule == std::end(kRangeRules) || line.values.size() < rule->needed) continue;
    for (std::size_t k = 0; k < rule->count; ++k) {
      const Value& v = line.values[rule->indices[k]];
      if (v.isSeries()) {
        const Series s = v.asSeries();
        const long long from = std::max(first_, 0);
        const long long to = std::min<long long>(last_, static_cast<long long>(s.length) - 1);
        if (from <= to) widenOver(s.data + from, s.data + to + 1, minimum_, maximum_);
      } else if (auto real = changeType(v, ValueType::Real)) {
        widen(real->asReal() == INVALID ? 0.0 : real->asReal());
      }
    }
  }
}

float FormulaInstance::minimum() const {
  std::lock_guard lock(mutex_);
  return minimum_;
}

float FormulaInstance::maximum() const {
  std::lock_guard lock(mutex_);
  return maximum_;
}

bool FormulaInstance::isBound() const {
  std::lock_guard lock(mutex_);
  return !text_.empty();
}

int FormulaInstance::formulaId() const {
  std::lock_guard lock(mutex_);
  return id_;
}

int FormulaInstance::type() const {
  std::lock_guard lock(mutex_);
  return type_;
}

int FormulaInstance::first() const {
  std::lock_guard lock(mutex_);
  return first_;
}

int FormulaInstance::last() const {
  std::lock_guard lock(mutex_);
  return last_;
}

}  // namespace ostrel
