#pragma once
// Pitfalls of a formula text that run without an error yet compute something other than
// what was written. The check reads the translated lines statically and changes nothing:
// the formula still runs exactly as before.
//
// - a call of a name that is neither a built-in function, a data name called like one,
//   nor a drawing or pseudo-function: the runtime passes such a call through, so a
//   misspelt X:WMA(C,10); plots CLOSE;
// - an integer left of + or - whose right side is a real number: the right value takes
//   the left one's type first, so 1+M1/100 is the integer 1;
// - a comparison of two numbers (true is -1, not 1) used in arithmetic.
#include <cstddef>
#include <string>
#include <vector>

#include "formula/FormulaDefinition.h"

namespace ostrel {

class FormulaFunctionTable;
class FormulaTranslator;

enum class FormulaWarningKind { UnknownFunction, IntegerLeftOfReal, ComparisonAsNumber };

struct FormulaWarning {
  std::size_t line = 0;  // the statement, counted from 1
  FormulaWarningKind kind = FormulaWarningKind::UnknownFunction;
  // UnknownFunction: the name called. IntegerLeftOfReal: the integer literal, empty when
  // the integer comes from a longer expression. ComparisonAsNumber: empty.
  std::u16string subject;
  char16_t op = 0;  // the operator: + or - (IntegerLeftOfReal); + - * / or unary -
};

// The warnings of a definition's text in statement order; its parameters read as reals.
std::vector<FormulaWarning> formulaWarnings(const FormulaDefinition& definition, const FormulaTranslator& translator,
                                            const FormulaFunctionTable& functions);
// The same with the built-in functions of the formula engine.
std::vector<FormulaWarning> formulaWarnings(const FormulaDefinition& definition);

// One sentence in English, without the statement number.
std::string describeWarning(const FormulaWarning& warning);

}  // namespace ostrel
