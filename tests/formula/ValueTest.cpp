/*
 * Checks the Value helpers: the var* arithmetic and logic functions, changeType conversions, and
 * varCompare ordering. Each returns an optional, and an empty optional marks a failed operation.
 * Failures include division by zero, an unparsable string, a series or error operand, and an
 * out-of-range or impossible conversion. The tables pair a computed result with the expected one,
 * and the values are compared with == only when both are present.
 */
#include "formula/Value.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Booleans count as integers with true = -1, so true + true is -2 and true xor 1 is -2 bitwise. An
// int sum past the 32-bit range, or the negation of the int minimum, widens to real. Two strings
// are joined by +, but - parses them as numbers. Not, And and Xor act bitwise on ints, so 6 and 3
// gives 2.
TEST(ValueTest, ArithmeticFollowsAutomationRules) {
  struct Case {
    const char* what;
    std::optional<Value> got;
    std::optional<Value> want;
  };
  const Case cases[] = {
      {"int + int", varAdd(Value::integer(2), Value::integer(3)), Value::integer(5)},
      {"int overflow widens", varAdd(Value::integer(2147483647), Value::integer(1)), Value::real(2147483648.0)},
      {"string + string joins", varAdd(Value::string(u"1"), Value::string(u"2")), Value::string(u"12")},
      {"string - string is numeric", varSub(Value::string(u"5"), Value::string(u"2")), Value::real(3)},
      {"empty + empty", varAdd(Value(), Value()), Value::integer(0)},
      {"bool + bool", varAdd(Value::boolean(true), Value::boolean(true)), Value::integer(-2)},
      {"int / int is real", varDiv(Value::integer(7), Value::integer(2)), Value::real(3.5)},
      {"division by zero fails", varDiv(Value::integer(1), Value::integer(0)), std::nullopt},
      {"real division by zero fails", varDiv(Value::real(1.5), Value::real(0)), std::nullopt},
      {"int * real", varMul(Value::integer(3), Value::real(0.5)), Value::real(1.5)},
      {"unparsable string fails", varMul(Value::string(u"x"), Value::integer(2)), std::nullopt},
      {"not on int is bitwise", varNot(Value::integer(0)), Value::integer(-1)},
      {"not on bool is logical", varNot(Value::boolean(true)), Value::boolean(false)},
      {"and of bools", varAnd(Value::boolean(true), Value::boolean(false)), Value::boolean(false)},
      {"and of ints is bitwise", varAnd(Value::integer(6), Value::integer(3)), Value::integer(2)},
      {"xor of bool and int", varXor(Value::boolean(true), Value::integer(1)), Value::integer(-2)},
      {"neg int min widens", varNeg(Value::integer(-2147483647 - 1)), Value::real(2147483648.0)},
      {"series never scalar", varAdd(Value::series({}), Value::integer(1)), std::nullopt},
      {"error never converts", varAdd(Value::error(5), Value::integer(1)), std::nullopt},
  };
  for (const auto& c : cases) {
    // ASSERT ends the test on a mismatch, so *c.got is never dereferenced when it is empty.
    ASSERT_EQ(c.got.has_value(), c.want.has_value()) << c.what;
    if (c.want) {
      EXPECT_TRUE(*c.got == *c.want) << c.what;
    }
  }
}

// Real to integer rounds halves to even, so 1.5 and 2.5 both give 2 and -0.5 gives 0. 3e9 is past
// the 32-bit range and fails. Strings are trimmed before parsing, and an empty or malformed number
// fails. An impossible calendar date fails. Converting 7 to Empty yields an empty Value.
TEST(ValueTest, ConversionsRoundAndFormat) {
  struct Case {
    Value from;
    ValueType to;
    std::optional<Value> want;
  };
  const Case cases[] = {
      {Value::real(1.5), ValueType::Integer, Value::integer(2)},
      {Value::real(2.5), ValueType::Integer, Value::integer(2)},  // banker's rounding
      {Value::real(-0.5), ValueType::Integer, Value::integer(0)},
      {Value::real(3e9), ValueType::Integer, std::nullopt},
      {Value::string(u" 42 "), ValueType::Integer, Value::integer(42)},
      {Value::string(u"1.5.2"), ValueType::Real, std::nullopt},
      {Value::string(u""), ValueType::Real, std::nullopt},
      {Value::string(u"-1e3"), ValueType::Real, Value::real(-1000)},
      {Value::integer(12), ValueType::String, Value::string(u"12")},
      {Value::real(3.5), ValueType::String, Value::string(u"3.5")},
      {Value::real(0.1), ValueType::String, Value::string(u"0.1")},
      {Value::boolean(true), ValueType::String, Value::string(u"True")},
      {Value::string(u"False"), ValueType::Boolean, Value::boolean(false)},
      {Value::integer(40318), ValueType::Date, Value::date(40318)},
      {Value::date(40318), ValueType::String, Value::string(u"2010-05-20")},
      {Value::string(u"2010-05-20"), ValueType::Date, Value::date(40318)},
      {Value::string(u"2010-02-30"), ValueType::Date, std::nullopt},
      {Value::integer(7), ValueType::Empty, Value()},
  };
  for (const auto& c : cases) {
    auto got = changeType(c.from, c.to);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << static_cast<int>(c.to);
    if (c.want) {
      EXPECT_TRUE(*got == *c.want) << static_cast<int>(c.to);
    }
  }
}

TEST(ValueTest, ComparisonOrdersNumbersBeforeStrings) {
  EXPECT_EQ(varCompare(Value::integer(2), Value::real(2.0)), 0);
  // True counts as -1, so it orders below 0.
  EXPECT_EQ(varCompare(Value::boolean(true), Value::integer(0)), -1);  // true is -1
  EXPECT_EQ(varCompare(Value::string(u"abc"), Value::string(u"abd")), -1);
  // Any number orders before any string, whatever their values, so 99 is below "1".
  EXPECT_EQ(varCompare(Value::integer(99), Value::string(u"1")), -1);
  // An empty Value compares equal to both the empty string and 0, but an error has no ordering at
  // all.
  EXPECT_EQ(varCompare(Value(), Value::string(u"")), 0);
  EXPECT_EQ(varCompare(Value(), Value::integer(0)), 0);
  EXPECT_FALSE(varCompare(Value::error(1), Value::integer(0)).has_value());
}

}  // namespace
}  // namespace ostrel
