#pragma once
// What a call by name in a formula line does, decided from the name, the number of
// arguments and whether the line is hidden; the runtime's call dispatch decides it on
// every interpreted call and a compiled line once.
#include <cstdint>

#include "formula/FormulaFunctionTable.h"

namespace ostrel {

struct CallTarget {
  enum class Kind : std::uint8_t {
    Variable,            // a data name written as a call, CLOSE(): the slot's value
    Function,            // a built-in function
    Unhandled,           // a built-in function that refuses the call ("Undefined")
    HiddenLineFunction,  // a drawing function that computes a series on a hidden line
    PassThrough,         // a drawing call on a hidden line: its first argument
    Collect,             // anything else: every argument goes to the drawing code
  };
  Kind kind = Kind::Unhandled;
  const FormulaFunction* function = nullptr;
  std::uint32_t slot = 0;
};

}  // namespace ostrel
