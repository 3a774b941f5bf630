#pragma once
// The functions a formula calls by name, looked up by the runtime's call dispatch: the
// built-in functions (each with its minimum argument count) and the drawing functions
// that compute a series when they appear on a hidden line.
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "formula/Value.h"

namespace ostrel {

class FormulaRuntime;

// Writes the result to out; false leaves the call unhandled ("Undefined").
using FormulaFunctionBody = bool (*)(FormulaRuntime& runtime, std::span<const Value> arguments, Value& out);

struct FormulaFunction {
  std::size_t minimumArguments = 0;
  FormulaFunctionBody body = nullptr;
  // The result depends on the arguments and the bars alone, so a call repeated with the
  // same arguments in one evaluation may take the first call's result.
  bool argumentsOnly = false;
};

class FormulaFunctionTable {
 public:
  void add(std::u16string name, std::size_t minimumArguments, FormulaFunctionBody body, bool argumentsOnly = false) {
    functions_[std::move(name)] = FormulaFunction{minimumArguments, body, argumentsOnly};
  }
  void addHiddenLineFunction(std::u16string name, FormulaFunctionBody body) {
    hiddenLine_[std::move(name)] = FormulaFunction{0, body};
  }
  const FormulaFunction* find(std::u16string_view name) const { return lookup(functions_, name); }
  const FormulaFunction* findHiddenLine(std::u16string_view name) const { return lookup(hiddenLine_, name); }

 private:
  using Map = std::map<std::u16string, FormulaFunction, std::less<>>;
  static const FormulaFunction* lookup(const Map& m, std::u16string_view name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
  }
  Map functions_;
  Map hiddenLine_;
};

}  // namespace ostrel
