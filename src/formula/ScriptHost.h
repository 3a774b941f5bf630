#pragma once
// What a script engine asks of the objects registered with it: names, calls and the
// operators on values it does not understand itself. Every operation returns whether it
// handled the request; a host that does not, leaves the engine to its own rule.
#include <span>
#include <string_view>

#include "formula/Value.h"

namespace ostrel {

inline constexpr std::size_t kMaxCallArguments = 12;

enum class HostOperator {
  Add,
  Subtract,
  Multiply,
  Divide,
  Equal,
  NotEqual,
  Less,
  LessOrEqual,
  Greater,
  GreaterOrEqual,
  And,
  Or,
  Xor,
};

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual bool get(std::u16string_view name, Value& out) = 0;
  virtual bool set(std::u16string_view name, const Value& value) = 0;
  virtual bool call(std::u16string_view name, std::span<const Value> arguments, Value& out) = 0;
  virtual bool binary(HostOperator op, const Value& left, const Value& right, Value& out) {
    (void)op, (void)left, (void)right, (void)out;
    return false;
  }
  virtual bool negate(const Value& operand, Value& out) {
    (void)operand, (void)out;
    return false;
  }
  // The not operator ("NOT " or "!" after an operand).
  virtual bool logicalNot(const Value& operand, Value& out) {
    (void)operand, (void)out;
    return false;
  }
};

}  // namespace ostrel
