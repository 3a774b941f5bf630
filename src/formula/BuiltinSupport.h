#pragma once
// What the built-in functions share: reading number arguments, per-bar periods and new
// result series. Internal to the built-in function files.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#include "formula/FormulaRuntime.h"
#include "formula/Value.h"

// A function so marked is built twice, plainly and for processors with 256-bit vectors
// (AVX2), and the loader picks the one the processor runs. Only for loops whose every
// operation gives the same bits in either build.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define OSTREL_WIDE_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define OSTREL_WIDE_VECTOR_CLONES
#endif

namespace ostrel::builtin {

using Args = std::span<const Value>;

// A scalar read as a number: an integer as it is, any other scalar as its real value.
// Nothing for a series or a value without a numeric reading.
inline std::optional<double> numberOf(const Value& v) {
  if (v.isSeries()) return std::nullopt;
  if (v.type() == ValueType::Integer) return v.asInteger();
  auto real = changeType(v, ValueType::Real);
  if (!real) return std::nullopt;
  return real->asReal();
}

// A count: the number truncated toward zero, clamped to the int range.
inline std::optional<int> countOf(const Value& v) {
  auto d = numberOf(v);
  if (!d || std::isnan(*d)) return std::nullopt;
  const double t = std::trunc(*d);
  if (t > 2147483647.0) return 2147483647;
  if (t < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(t);
}

inline int truncated(float v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  if (t > 2147483647.0) return 2147483647;
  if (t < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(t);
}

// A period argument that may be a number or a series read bar by bar. A bar beyond the
// series' end reads as INVALID's truncation, a large negative period.
class PerBarCount {
 public:
  static std::optional<PerBarCount> of(const Value& v) {
    PerBarCount p;
    if (v.isSeries()) {
      p.series_ = v.asSeries();
      p.isSeries_ = true;
      return p;
    }
    auto n = countOf(v);
    if (!n) return std::nullopt;
    p.constant_ = *n;
    return p;
  }
  int at(std::uint32_t i) const {
    if (!isSeries_) return constant_;
    return i < series_.length ? truncated(series_.data[i]) : truncated(INVALID);
  }
  bool isSeries() const { return isSeries_; }

 private:
  Series series_;
  int constant_ = 0;
  bool isSeries_ = false;
};

inline Series newSeries(FormulaRuntime& runtime, std::uint32_t length) { return runtime.newSeries(length); }

inline void fillSeries(Series s, float v) {
  for (std::uint32_t i = 0; i < s.length; ++i) s.data[i] = v;
}

inline float toFloat(double v) { return static_cast<float>(v); }

// The value of a series or scalar argument at a bar.
class PerBarValue {
 public:
  static std::optional<PerBarValue> of(const Value& v) {
    PerBarValue p;
    if (v.isSeries()) {
      p.series_ = v.asSeries();
      p.isSeries_ = true;
      return p;
    }
    auto d = numberOf(v);
    if (!d) return std::nullopt;
    p.constant_ = toFloat(*d);
    return p;
  }
  float at(std::uint32_t i) const {
    if (!isSeries_) return constant_;
    return i < series_.length ? series_.data[i] : INVALID;
  }

 private:
  Series series_;
  float constant_ = 0;
  bool isSeries_ = false;
};

// Window start of N bars ending at i, cut at bar 0.
inline std::uint32_t windowStart(std::uint32_t i, int n) {
  if (n <= 1) return i;
  return static_cast<std::int64_t>(i) - n + 1 < 0 ? 0u : i - static_cast<std::uint32_t>(n) + 1;
}

}  // namespace ostrel::builtin
