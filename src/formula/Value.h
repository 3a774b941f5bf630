#pragma once
// The value of the formula and script languages: an Automation-style scalar (empty,
// 32-bit integer, real, boolean with true = -1, string, date, error) or a reference to a
// series of per-bar floats owned by the formula runtime's pool.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel {

// Marks a bar without a value; an ordinary number to every operation that does not test
// for it.
inline constexpr float INVALID = -1000000.0f;

// A borrowed array of one float per bar, element 0 the oldest bar.
struct Series {
  float* data = nullptr;
  std::uint32_t length = 0;
};

enum class ValueType { Empty, Integer, Real, Boolean, String, Date, Error, Series };

class Value {
 public:
  Value() = default;
  static Value integer(std::int32_t v) { return Value(Storage(std::in_place_index<1>, v)); }
  static Value real(double v) { return Value(Storage(std::in_place_index<2>, v)); }
  static Value boolean(bool v) { return Value(Storage(std::in_place_index<3>, v)); }
  static Value string(std::u16string v) { return Value(Storage(std::in_place_index<4>, std::move(v))); }
  // Days since 1899-12-30, the fraction the time of day.
  static Value date(double days) { return Value(Storage(std::in_place_index<5>, DateDays{days})); }
  static Value error(std::int32_t code) { return Value(Storage(std::in_place_index<6>, ErrorCode{code})); }
  static Value series(Series s) { return Value(Storage(std::in_place_index<7>, s)); }

  ValueType type() const { return static_cast<ValueType>(v_.index()); }
  bool isEmpty() const { return type() == ValueType::Empty; }
  bool isSeries() const { return type() == ValueType::Series; }
  bool isString() const { return type() == ValueType::String; }
  bool isError() const { return type() == ValueType::Error; }

  // Accessors; each requires the matching type.
  std::int32_t asInteger() const { return std::get<1>(v_); }
  double asReal() const { return std::get<2>(v_); }
  bool asBoolean() const { return std::get<3>(v_); }
  const std::u16string& asString() const { return std::get<4>(v_); }
  double asDate() const { return std::get<5>(v_).days; }
  std::int32_t asError() const { return std::get<6>(v_).code; }
  Series asSeries() const { return std::get<7>(v_); }

  // The boolean true and nothing else: integer 1 or a series is not true.
  bool isTrue() const { return type() == ValueType::Boolean && asBoolean(); }

  // Same type and same value (strings by code units, series by reference).
  friend bool operator==(const Value& a, const Value& b);

 private:
  struct DateDays { double days; };
  struct ErrorCode { std::int32_t code; };
  using Storage = std::variant<std::monostate, std::int32_t, double, bool, std::u16string, DateDays,
                               ErrorCode, Series>;
  explicit Value(Storage s) : v_(std::move(s)) {}
  Storage v_;
};

// Automation conversions and arithmetic on scalars. Every function gives nothing when the
// operation fails (a series operand, an error value, an unparsable string, an overflow, a
// division by zero); the script engine reports that as "Type mismatch".
std::optional<Value> changeType(const Value& v, ValueType to);
std::optional<Value> varAdd(const Value& a, const Value& b);
std::optional<Value> varSub(const Value& a, const Value& b);
std::optional<Value> varMul(const Value& a, const Value& b);
std::optional<Value> varDiv(const Value& a, const Value& b);  // always a real
std::optional<Value> varAnd(const Value& a, const Value& b);
std::optional<Value> varOr(const Value& a, const Value& b);
std::optional<Value> varXor(const Value& a, const Value& b);
std::optional<Value> varNot(const Value& a);  // logical on booleans, bitwise otherwise
std::optional<Value> varNeg(const Value& a);
// -1, 0 or 1.
std::optional<int> varCompare(const Value& a, const Value& b);

// A number written with "." as the decimal separator, optional sign and exponent,
// surrounded by optional spaces.
std::optional<double> parseNumber(std::u16string_view text);

}  // namespace ostrel
