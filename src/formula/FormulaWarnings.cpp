/*
 * Finds formula pitfalls without running the formula. The translator first turns the definition's
 * text into script lines. LineCheck then walks each line as a recursive-descent reader that
 * mirrors the script engine's expression grammar, producing a Kind for each subexpression instead
 * of a value. Assigned kinds go into one Names map shared by all lines, so lines must be checked
 * in statement order for later lines to see what earlier ones assigned. Warnings collect in one
 * vector in the order they are met, and describeWarning renders each one as an English sentence.
 */
#include "formula/FormulaWarnings.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "formula/FormulaEngine.h"
#include "formula/FormulaRuntime.h"
#include "formula/ScriptLexer.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// What a value is known to be before the formula runs. Scalars follow the script
// engine's Automation types; Unknown stops every conclusion drawn from it.
enum class Kind { Empty, Integer, Real, Boolean, String, Date, Series, Unknown };

using Names = std::map<std::u16string, Kind, std::less<>>;

// Data names that hold a single number rather than a series; initialNames gives each of them
// Kind::Real.
constexpr std::array<std::u16string_view, 6> kScalarDataNames{u"CAPITAL", u"PERIOD", u"DRAWNULL",
                                                              u"DRAWDATA_SIZE", u"ADVANCE", u"DECLINE"};
// Data names the runtime also answers as calls, CLOSE() for CLOSE.
constexpr std::array<std::u16string_view, 7> kDataCalls{u"OPEN", u"CLOSE", u"LOW", u"HIGH",
                                                        u"VOL", u"AMOUNT", u"PERIOD"};
// A call of this name is never reported as an unknown function, whether or not it is a drawing
// name.
constexpr std::u16string_view kHiddenWrapper = u"Excute";
// A nesting deeper than this is no formula anyone wrote; the check gives up on the line.
constexpr int kMaxDepth = 200;

template <std::size_t N>
bool contains(const std::array<std::u16string_view, N>& names, std::u16string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Boolean counts as a number because arithmetic accepts a comparison result; arithmetic warns
// about it before computing the kind.
bool isScalarNumber(Kind k) { return k == Kind::Integer || k == Kind::Real || k == Kind::Boolean; }

// The names a formula sees before its first line: the data names and the parameters.
Names initialNames(const FormulaDefinition& definition) {
  Names names;
  // Every parameter reads as a real. A parameter for which isDataName holds is skipped, so the
  // data names' own kinds set below apply to it.
  for (const auto& p : definition.parameters)
    if (!isDataName(p.name)) names[p.name] = Kind::Real;
  for (auto name : {u"HIGH", u"H", u"INDEXH", u"OPEN", u"O", u"INDEXO", u"LOW", u"L", u"INDEXL", u"CLOSE", u"C",
                    u"INDEXC", u"VOL", u"V", u"INDEXV", u"AMOUNT", u"A", u"INDEXA", u"DATE"})
    names[name] = Kind::Series;
  for (auto name : kScalarDataNames) names[std::u16string(name)] = Kind::Real;
  return names;
}

// Reads one translated statement as the script engine's grammar does, computing kinds
// instead of values and noting the pitfalls it passes.
class LineCheck {
 public:
  // names, translator, functions and out are held by reference and must outlive the check. Reading
  // the first token here makes token_ the current token before statement() runs.
  LineCheck(std::u16string_view script, std::size_t line, bool hidden, Names& names,
            const FormulaTranslator& translator, const FormulaFunctionTable& functions,
            std::vector<FormulaWarning>& out)
      : text_(script), line_(line), hidden_(hidden), names_(names), translator_(translator),
        functions_(functions), out_(out) {
    advance();
  }

  void statement() {
    // An identifier followed by = is an assignment. The two advances step over the name and the =.
    // The right side's kind is stored under the name, so later lines that read the name get it.
    if (token_.kind == TokenKind::Identifier && peek(text_, cursor_).kind == TokenKind::Assign) {
      const std::u16string name = token_.text;
      advance();
      advance();
      const Kind k = sequence();
      names_[name] = k;
      return;
    }
    // Any other statement is read only for its warnings; its kind is dropped.
    sequence();
  }

 private:
  void advance() {
    token_ = lex(text_, cursor_);
    // consumed_ counts every token read; additive compares it before and after an operand to tell
    // a one-token operand apart.
    ++consumed_;
  }

  // Increments the counter on construction and decrements it on destruction, so depth_ is the
  // current nesting of primary calls on every return path.
  struct Depth {
    explicit Depth(int& d) : d_(++d) {}
    ~Depth() { --d_; }
    int& d_;
  };
  bool tooDeep() {
    // Past kMaxDepth the current token is cleared and primary answers Unknown, so nothing is
    // concluded from the deeper text.
    if (depth_ <= kMaxDepth) return false;
    token_ = Token{};  // stop reading this line
    return true;
  }

  void warn(FormulaWarningKind kind, std::u16string subject, char16_t op) {
    out_.push_back(FormulaWarning{line_, kind, std::move(subject), op});
  }

  // A comma list has the kind of its last item, as the engine's sequence returns its last value.
  Kind sequence() {
    Kind k = logical();
    while (token_.kind == TokenKind::Comma) {
      advance();
      k = logical();
    }
    return k;
  }

  Kind logical() {
    Kind k = comparison();
    while (token_.kind == TokenKind::And || token_.kind == TokenKind::Or || token_.kind == TokenKind::Xor) {
      advance();
      const Kind r = comparison();
      // A series on either side gives a series and two booleans stay boolean; every other mix is
      // Unknown.
      k = k == Kind::Series || r == Kind::Series     ? Kind::Series
          : k == Kind::Boolean && r == Kind::Boolean ? Kind::Boolean
                                                     : Kind::Unknown;
    }
    return k;
  }

  Kind comparison() {
    Kind k = additive();
    while (token_.kind == TokenKind::Comparison) {
      advance();
      const Kind r = additive();
      // Two known scalars compare to Boolean; a series side makes the comparison a series, and an
      // Unknown side stays Unknown.
      k = k == Kind::Series || r == Kind::Series   ? Kind::Series
          : k == Kind::Unknown || r == Kind::Unknown ? Kind::Unknown
                                                     : Kind::Boolean;
    }
    return k;
  }

  Kind additive() {
    // before and first let the literal be kept only when the left operand was exactly one Integer
    // token. For 1+M1/100, multiplicative consumes just "1", and M1/100 is Real because of the
    // division, so the warning carries subject "1" and op '+'. For (1)+M1/100 three tokens are
    // consumed, so the subject is empty.
    const std::size_t before = consumed_;
    const Token first = token_;
    Kind k = multiplicative();
    // The left operand's text when it is one integer literal.
    std::u16string literal = consumed_ - before == 1 && first.kind == TokenKind::Integer ? first.text : u"";
    while (token_.kind == TokenKind::Plus || token_.kind == TokenKind::Minus) {
      const char16_t op = token_.kind == TokenKind::Plus ? u'+' : u'-';
      advance();
      const Kind r = multiplicative();
      if (k == Kind::Integer && r == Kind::Real) warn(FormulaWarningKind::IntegerLeftOfReal, literal, op);
      k = arithmetic(k, r, op);
      // After the first operator the left side is a longer expression. In 1+2+M1/100, the pair 1+2
      // gives Integer, so the warning at the second + carries an empty subject.
      literal.clear();
    }
    return k;
  }

  Kind multiplicative() {
    Kind k = negation();
    while (token_.kind == TokenKind::Star || token_.kind == TokenKind::Slash) {
      const char16_t op = token_.kind == TokenKind::Star ? u'*' : u'/';
      advance();
      k = arithmetic(k, negation(), op);
    }
    return k;
  }

  // The kind of left op right; notes a comparison result taking part.
  Kind arithmetic(Kind l, Kind r, char16_t op) {
    // A boolean side is noted first. The kind then follows the engine: a series wins, a non-number
    // side gives Unknown, and / always gives Real.
    if (l == Kind::Boolean || r == Kind::Boolean) warn(FormulaWarningKind::ComparisonAsNumber, {}, op);
    if (l == Kind::Series || r == Kind::Series) return Kind::Series;
    if (!isScalarNumber(l) || !isScalarNumber(r)) return Kind::Unknown;
    if (op == u'/') return Kind::Real;
    // + and - convert the right value to the left one's type; a boolean counts as an
    // integer there, as in *.
    if (op == u'+' || op == u'-') return l == Kind::Real ? Kind::Real : Kind::Integer;
    // Here * is the only operator left. For example, 2*0.5 is Real, while 2+0.5 above stays
    // Integer.
    return l == Kind::Real || r == Kind::Real ? Kind::Real : Kind::Integer;
  }

  Kind negation() {
    Kind k = signedOperand();
    while (token_.kind == TokenKind::Not) {
      advance();
      // Each Not after the operand keeps a series or boolean as it is, leaves Unknown as Unknown,
      // and turns any other kind into Integer.
      if (k != Kind::Series && k != Kind::Boolean) k = k == Kind::Unknown ? Kind::Unknown : Kind::Integer;
    }
    return k;
  }

  // Unary plus passes the operand through. Unary minus of a comparison is noted with op '-' and
  // counts as Integer, and minus of an empty operand also gives Integer.
  Kind signedOperand() {
    if (token_.kind == TokenKind::Plus) {
      advance();
      return primary();
    }
    if (token_.kind != TokenKind::Minus) return primary();
    advance();
    const Kind k = primary();
    if (k == Kind::Boolean) {
      warn(FormulaWarningKind::ComparisonAsNumber, {}, u'-');
      return Kind::Integer;
    }
    return k == Kind::Empty ? Kind::Integer : k;
  }

  Kind primary() {
    Depth depth(depth_);
    if (tooDeep()) return Kind::Unknown;
    switch (token_.kind) {
      case TokenKind::Identifier: return identifier();
      case TokenKind::LeftParen: {
        advance();
        const Kind k = logical();
        // A missing ) is passed over silently, and reading goes on with the next token.
        if (token_.kind == TokenKind::RightParen) advance();
        return k;
      }
      case TokenKind::Integer: advance(); return Kind::Integer;
      case TokenKind::Real: advance(); return Kind::Real;
      case TokenKind::String: advance(); return Kind::String;
      case TokenKind::End: return Kind::Empty;
      // An unexpected token is consumed and the operand is Empty, as in the engine's primary.
      default: advance(); return Kind::Empty;
    }
  }

  Kind identifier() {
    const std::u16string name = token_.text;
    advance();
    if (token_.kind != TokenKind::LeftParen) {
      auto it = names_.find(name);
      // A bare name takes the kind stored for it, or Unknown when no line has assigned it and it
      // is neither a parameter nor a data name.
      return postfix(it == names_.end() ? Kind::Unknown : it->second);
    }
    std::vector<Kind> arguments;
    advance();
    if (token_.kind == TokenKind::RightParen) {
      advance();
    } else {
      for (;;) {
        // Each argument is read with logical, so commas separate arguments. A missing ) ends the
        // list without a warning.
        arguments.push_back(logical());
        if (token_.kind == TokenKind::Comma) {
          advance();
          continue;
        }
        if (token_.kind == TokenKind::RightParen) advance();
        break;
      }
    }
    return postfix(call(name, arguments));
  }

  Kind postfix(Kind k) {
    if (token_.kind == TokenKind::Dot) {
      advance();
      const std::u16string member = token_.kind == TokenKind::Identifier ? token_.text : u"";
      // Skips up to three tokens (the member name and its parentheses) without checking them. The
      // four conversion names give their target kind, and any other member gives Unknown.
      for (int skipped = 0; skipped < 3 && token_.kind != TokenKind::End; ++skipped) advance();  // name ( )
      if (member == u"toString") return Kind::String;
      if (member == u"toDate") return Kind::Date;
      if (member == u"toInteger") return Kind::Integer;
      if (member == u"toNumber") return Kind::Real;
      return Kind::Unknown;
    }
    if (token_.kind == TokenKind::Increment || token_.kind == TokenKind::Decrement) {
      const char16_t op = token_.kind == TokenKind::Increment ? u'+' : u'-';
      advance();
      // x++ and x-- are treated as x plus or minus an integer 1, as the engine's postfix does.
      return arithmetic(k, Kind::Integer, op);
    }
    return k;
  }

  Kind call(const std::u16string& name, const std::vector<Kind>& arguments) {
    const Kind first = arguments.empty() ? Kind::Empty : arguments[0];
    // Names are resolved in this order: data names called like functions, built-ins, and
    // hidden-line functions (only on hidden lines). Whatever remains is passed through by the
    // runtime. For example, X:WMA(C,10) with no WMA in the table reports "WMA" and answers Series,
    // the kind of C.
    if (contains(kDataCalls, name)) return name == u"PERIOD" ? Kind::Real : Kind::Series;
    if (functions_.find(name)) return builtinResult(name, arguments);
    if (hidden_ && functions_.findHiddenLine(name)) return Kind::Series;
    const auto& drawing = translator_.drawingNames();
    if (name != kHiddenWrapper && std::find(drawing.begin(), drawing.end(), name) == drawing.end())
      warn(FormulaWarningKind::UnknownFunction, name, 0);
    return first;  // every passed-through call answers with its first argument
  }

  // The kind of a built-in's result, as far as the argument kinds tell it.
  static Kind builtinResult(std::u16string_view name, const std::vector<Kind>& arguments) {
    const Kind first = arguments.empty() ? Kind::Empty : arguments[0];
    const bool anySeries = std::find(arguments.begin(), arguments.end(), Kind::Series) != arguments.end();
    if (name == u"RGB") return Kind::Integer;
    if (name == u"WINNER") return Kind::Series;
    // The IF family gives a series for a series condition. Otherwise it gives the shared kind of
    // the two branches when they match, and Unknown when they differ or are missing.
    if (name == u"IF" || name == u"IFF" || name == u"IFN") {
      if (first == Kind::Series) return Kind::Series;
      if (arguments.size() >= 3 && arguments[1] == arguments[2]) return arguments[1];
      return Kind::Unknown;
    }
    if (name == u"MIN" || name == u"MAX" || name == u"CROSS" || name == u"NOT")
      return anySeries ? Kind::Series : Kind::Real;
    if (first == Kind::Series || (name == u"REF" && anySeries)) return Kind::Series;
    if (name == u"SUM") return Kind::Unknown;
    return first;  // a scalar passes through the window functions and keeps its type
  }

  // Only a view of the statement is kept, so the script text must outlive the LineCheck.
  std::u16string_view text_;
  std::size_t line_;
  bool hidden_;
  Names& names_;
  const FormulaTranslator& translator_;
  const FormulaFunctionTable& functions_;
  std::vector<FormulaWarning>& out_;
  LexCursor cursor_;
  Token token_;
  std::size_t consumed_ = 0;
  int depth_ = 0;
};

}  // namespace

std::vector<FormulaWarning> formulaWarnings(const FormulaDefinition& definition, const FormulaTranslator& translator,
                                            const FormulaFunctionTable& functions) {
  std::vector<FormulaWarning> warnings;
  std::vector<FormulaLine> lines;
  // A text the translator finds no statement in yields no warnings.
  if (!translator.parseFormula(definition.text, lines)) return warnings;
  Names names = initialNames(definition);
  // Statements are numbered from 1 across all translated lines, hidden ones included. One
  // LineCheck is built per line, all sharing the same names map.
  for (std::size_t i = 0; i < lines.size(); ++i)
    LineCheck(lines[i].script, i + 1, lines[i].hidden != 0, names, translator, functions, warnings).statement();
  return warnings;
}

std::vector<FormulaWarning> formulaWarnings(const FormulaDefinition& definition) {
  // Built on the first call and reused by every later call; C++ initialises a function-local
  // static once, even when several threads call it.
  static const FormulaEngine engine;  // only its translator and function table are read
  return formulaWarnings(definition, engine.translator(), engine.functions());
}

std::string describeWarning(const FormulaWarning& w) {
  // The operator is narrowed to one char; every op this file stores is ASCII: + - * /.
  const std::string op(1, static_cast<char>(w.op));
  switch (w.kind) {
    case FormulaWarningKind::UnknownFunction:
      return utf16ToUtf8(w.subject) + " is not a known function: the call passes its first argument through";
    case FormulaWarningKind::IntegerLeftOfReal: {
      const std::string integer = w.subject.empty() ? "an integer value" : "the integer " + utf16ToUtf8(w.subject);
      const std::string fix = w.subject.empty() ? "" : " (write " + utf16ToUtf8(w.subject) + ".0 or put the real first)";
      return integer + " left of " + op + " turns the real on its right into an integer" + fix;
    }
    case FormulaWarningKind::ComparisonAsNumber:
      return "a comparison of two numbers is true as -1, not 1, and is used in " + op;
  }
  // Returns an empty string for a kind value outside the switch.
  return {};
}

}  // namespace ostrel
