#pragma once
// A small interpreter for the script language. It has no syntax tree: it re-reads the
// source token by token each time a statement runs and evaluates expressions while it
// parses them. Whatever it cannot resolve it asks of the hosts registered with it.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "formula/ScriptHost.h"
#include "formula/ScriptLexer.h"
#include "formula/Value.h"

namespace ostrel {

enum class ScriptErrorCode : int {
  None = 0,  // also the code of exit(): the run ends without a message
  SyntaxError = 1,
  TypeMismatch = 2,
  NameExpected = 3,
  CompilerLimitation = 4,
  TooManyParameters = 5,
  StackOverflow = 6,
  InvalidScope = 7,
  Undefined = 8,
  KeywordExpected = 9,
  DuplicatedEntry = 10,
  HostError = 11,
  ParensMixup = 12,
  BadArguments = 13,
  UnscopedBreak = 14,
  UnscopedReturn = 15,
  Cancelled = 16,
};

// The message text of an error code; empty for None.
std::string_view scriptErrorMessage(ScriptErrorCode code);

// The first error of the last run. Context and source line are in the GBK code page.
struct ScriptErrorRecord {
  ScriptErrorCode code = ScriptErrorCode::None;
  std::string message;     // up to 63 characters
  int line = 0;
  std::string context;     // the text from the failing token on, at most 40 bytes
  std::string sourceLine;  // the whole line holding that token, at most 99 characters
};

// The record of an error raised at the token starting at position of text; line is the
// line counter of the lexer's cursor at that moment.
ScriptErrorRecord scriptErrorAt(ScriptErrorCode code, std::u16string_view text, std::size_t position, int line);

// An operator on two values no host handled: the scalar rules, nothing on a type mismatch.
std::optional<Value> scalarOperator(HostOperator op, const Value& left, const Value& right);

class ScriptLibrary;
class ScriptFileLibrary;

class ScriptEngine {
 public:
  static constexpr std::size_t kMaxVariables = 99;
  static constexpr std::size_t kMaxFunctions = 49;
  static constexpr std::size_t kMaxObjects = 20;
  static constexpr std::size_t kMaxFrames = 19;
  // Nesting of parentheses and unbraced statements; deeper text fails with
  // "Stack overflow" instead of exhausting the machine stack.
  static constexpr int kMaxNesting = 128;

  ScriptEngine() = default;
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // Forgets variables, functions, frames, the error record and the source; registered
  // objects stay.
  void reset();
  // May be called from another thread: the run stops before its next statement.
  void cancel() { cancelled_ = true; }
  // Each resets and runs a whole text; true when no error message was recorded.
  bool runText(std::string_view gbk);
  bool runWide(std::u16string_view text);
  bool runFile(const std::string& path);
  // Runs a text in a new frame without resetting; out receives a return's value.
  bool evaluate(std::string_view gbk, Value& out);
  bool registerObject(std::string_view gbkName, ScriptHost* host);
  void registerDefaultHost(ScriptHost* host) { registerObject({}, host); }
  const ScriptErrorRecord& error() const { return error_; }
  // More statements than this in one run fail with "Cancelled"; 0 means no limit. A host
  // that runs untrusted text sets it so that an endless loop cannot hang its thread.
  void setStatementLimit(std::uint64_t limit) { statementLimit_ = limit; }

 private:
  friend class ScriptLibrary;
  friend class ScriptFileLibrary;
  struct Variable {
    std::u16string name;
    Value value;
  };
  struct UserFunction {
    std::u16string name;
    LexCursor parameters;  // at the "(" after the name
  };
  struct Object {
    std::u16string name;
    ScriptHost* host;
  };
  struct Frame {
    LexCursor resume;  // start of the token to continue with when a call returns
    std::size_t variableCount;
    int loopDepth;
    Value result;
  };
  enum class Flow { Normal, Break, Return };

  bool run(std::u16string_view text);
  [[noreturn]] void raise(ScriptErrorCode code);
  void advance();
  void seek(LexCursor at);
  void expect(TokenKind kind, ScriptErrorCode code);

  void runStatements(TokenKind until);
  void statement();
  void countStatement();  // cancel flag and statement limit
  void assignmentOrCall();
  void assign(const std::u16string& name, TokenKind op, const Value& value);
  void block();
  void ifStatement();
  void whileStatement();
  void forStatement();
  bool loopRound(bool go);
  void switchStatement();
  void functionDeclaration();
  void varStatement();
  void returnStatement();
  void skipStatement();
  void skipBalanced(TokenKind open, TokenKind close);

  Value sequence();
  Value logical();
  Value comparison();
  Value additive();
  Value multiplicative();
  Value negation();
  // The not operator: the default host first, then the scalar rule.
  Value notValue(const Value& v);
  Value signedOperand();
  Value primary();
  Value identifierValue();
  Value postfix(Value v);
  std::size_t argumentList(Value* arguments);
  Value callUserFunction(const UserFunction& f, const Value* arguments, std::size_t count);
  Value binary(HostOperator op, const Value& left, const Value& right);
  Value checked(std::optional<Value> v);
  Value hostResult(const Value& v);

  void enterFrame();
  void leaveFrame(bool resumeCaller);
  Variable* findVariable(std::u16string_view name);
  void createVariable(std::u16string name, Value value);
  const Object* findObject(std::u16string_view name) const;

  // Called by the built-in library from inside a run.
  Value evaluateNested(std::u16string text);
  [[noreturn]] void exitRun();

  std::u16string_view text_;
  std::deque<std::u16string> sources_;  // texts of the current run, alive until reset
  Token token_;
  LexCursor cursor_;
  std::vector<Variable> variables_;
  std::vector<UserFunction> functions_;
  std::vector<Object> objects_;
  std::vector<Frame> frames_;
  ScriptErrorRecord error_;
  Flow flow_ = Flow::Normal;
  int loopDepth_ = 0;
  int nesting_ = 0;
  bool cancelled_ = false;
  std::uint64_t statementLimit_ = 0;
  std::uint64_t statementsRun_ = 0;
};

}  // namespace ostrel
