/*
 * Interprets script text straight from tokens, with no syntax tree. Each statement is lexed and
 * executed as it is read, while loops, function calls and skipped branches move around by seeking
 * the lexer to saved cursors. Variables live in one vector that each frame cuts back on leaving,
 * and Break and Return travel up through flow_. Every error is stored in error_ and thrown as
 * ScriptAbort, which only run and evaluate catch; both report success as an empty message.
 * Registered host objects answer names, member access and operators, and hosts with an empty name
 * are asked before the built-in scalar rules.
 */
#include "formula/ScriptEngine.h"

#include <array>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/TextCodec.h"

namespace ostrel {

namespace {

// Unwinds a whole run; caught only by the run operations.
struct ScriptAbort {
  ScriptErrorCode code;
};

struct Depth {
  // Counts nesting through statement, skipStatement and primary; the destructor undoes the count
  // when ScriptAbort unwinds as well.
  explicit Depth(int& counter) : n(counter) { ++n; }
  ~Depth() { --n; }
  int& n;
};

// Error context is at most 40 GBK bytes, a quoted source line at most 99 UTF-16 units, and an
// object name at most 63 units.
constexpr std::size_t kContextBytes = 40;
constexpr std::size_t kSourceLineChars = 99;
constexpr std::size_t kMaxObjectName = 63;

// A cursor from which seek lexes t again: the token's start position and its line.
LexCursor at(const Token& t) { return LexCursor{t.position, t.line}; }

// Cuts GBK text to at most max bytes without splitting a double-byte character.
std::string cutGbk(const std::string& s, std::size_t max) {
  std::size_t i = 0;
  while (i < s.size()) {
    // A byte of 0x81 or above starts a two-byte character when another byte follows it. For
    // example, with max 3 on "a" followed by two such characters, i goes 0, 1, 3 and stops,
    // because 3+2 exceeds 3, so 3 bytes are kept.
    const std::size_t width = static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size() ? 2 : 1;
    if (i + width > max) break;
    i += width;
  }
  return s.substr(0, i);
}

}  // namespace

std::string_view scriptErrorMessage(ScriptErrorCode code) {
  switch (code) {
    // None has an empty message, which run reads as success, so exitRun ends a run without failing
    // it.
    case ScriptErrorCode::None: return "";
    case ScriptErrorCode::SyntaxError: return "Syntax error";
    case ScriptErrorCode::TypeMismatch: return "Type mismatch";
    case ScriptErrorCode::NameExpected: return "Name exptected";
    case ScriptErrorCode::CompilerLimitation: return "Compiler limitation reached";
    case ScriptErrorCode::TooManyParameters: return "Too many parameters";
    case ScriptErrorCode::StackOverflow: return "Stack overflow";
    case ScriptErrorCode::InvalidScope: return "Invalid scope";
    case ScriptErrorCode::Undefined: return "Undefined";
    case ScriptErrorCode::KeywordExpected: return "Keyword expected";
    case ScriptErrorCode::DuplicatedEntry: return "Duplicated entry";
    case ScriptErrorCode::HostError: return "Error";
    case ScriptErrorCode::ParensMixup: return "Parens mixup";
    case ScriptErrorCode::BadArguments: return "Bad arguments";
    case ScriptErrorCode::UnscopedBreak: return "Unscoped break statement";
    case ScriptErrorCode::UnscopedReturn: return "Unscoped return statement";
    case ScriptErrorCode::Cancelled: return "Cancelled";
  }
  return "";
}

void ScriptEngine::reset() {
  // Clears all state that a run builds up; objects_ and statementLimit_ are kept, so registered
  // hosts stay for the next run.
  variables_.clear();
  functions_.clear();
  frames_.clear();
  error_ = {};
  sources_.clear();
  text_ = {};
  token_ = {};
  cursor_ = {};
  flow_ = Flow::Normal;
  loopDepth_ = 0;
  nesting_ = 0;
  cancelled_ = false;
}

bool ScriptEngine::runText(std::string_view gbk) { return runWide(gbkToUtf16(gbk)); }

bool ScriptEngine::runWide(std::u16string_view text) {
  reset();
  // The text is stored in sources_ and the run reads it from there.
  sources_.emplace_back(text);
  return run(sources_.back());
}

bool ScriptEngine::runFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened or read returns false before runText resets anything, so error_
  // still holds the previous run's record.
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return runText(bytes);
}

bool ScriptEngine::run(std::u16string_view text) {
  // Only position, flow and counters are reset here; variables and functions stay as they are, and
  // runWide calls reset first. A ScriptAbort from exitRun leaves an empty message, so the run
  // still returns true.
  text_ = text;
  cursor_ = {};
  token_ = lex(text_, cursor_);
  flow_ = Flow::Normal;
  loopDepth_ = 0;
  nesting_ = 0;
  statementsRun_ = 0;
  try {
    runStatements(TokenKind::End);
    if (flow_ == Flow::Return) raise(ScriptErrorCode::UnscopedReturn);
  } catch (const ScriptAbort&) {
  }
  return error_.message.empty();
}

bool ScriptEngine::evaluate(std::string_view gbk, Value& out) {
  // Runs extra text inside the current state, for example from a host call during a run. The
  // caller's text, token and cursor are saved and restored afterwards, while nesting_ and
  // statementsRun_ restart at zero and are not restored. The new frame makes return legal and
  // drops the text's variables at the end. On failure, frames are popped back to the saved count
  // and out is left unchanged.
  sources_.push_back(gbkToUtf16(gbk));
  const std::u16string_view savedText = text_;
  const Token savedToken = token_;
  const LexCursor savedCursor = cursor_;
  const std::size_t savedFrames = frames_.size();
  error_ = {};
  nesting_ = 0;
  statementsRun_ = 0;
  try {
    enterFrame();
    text_ = sources_.back();
    cursor_ = {};
    token_ = lex(text_, cursor_);
    runStatements(TokenKind::End);
    // A return at the top of the evaluated text is its result, not an error.
    out = frames_.back().result;
    leaveFrame(false);
  } catch (const ScriptAbort&) {
    while (frames_.size() > savedFrames) leaveFrame(false);
  }
  flow_ = Flow::Normal;
  text_ = savedText;
  token_ = savedToken;
  cursor_ = savedCursor;
  return error_.message.empty();
}

bool ScriptEngine::registerObject(std::string_view gbkName, ScriptHost* host) {
  // Registration fails at kMaxObjects or with a null host. Duplicate names are accepted, but
  // findObject always returns the earliest match.
  if (objects_.size() >= kMaxObjects || host == nullptr) return false;
  std::u16string name = gbkToUtf16(gbkName);
  if (name.size() > kMaxObjectName) name.resize(kMaxObjectName);
  objects_.push_back(Object{std::move(name), host});
  return true;
}

ScriptErrorRecord scriptErrorAt(ScriptErrorCode code, std::u16string_view text, std::size_t position, int line) {
  ScriptErrorRecord error;
  error.code = code;
  error.message = std::string(scriptErrorMessage(code));
  error.line = line;
  // The position is clamped to the text. The context is up to 40 characters from there, converted
  // to GBK and cut to 40 bytes. The source line runs from just after the last \n before pos to the
  // first \r or \n at or after it. For "a=1;\nb=;" and pos 7, begin is 5 and end is 8, giving
  // "b=;".
  const std::size_t pos = std::min(position, text.size());
  error.context = cutGbk(utf16ToGbk(text.substr(pos, kContextBytes)), kContextBytes);
  std::size_t begin = 0;
  if (pos > 0) {
    const std::size_t lineFeed = text.rfind(u'\n', pos - 1);
    if (lineFeed != std::u16string_view::npos) begin = lineFeed + 1;
  }
  std::size_t end = text.find_first_of(u"\r\n", pos);
  if (end == std::u16string_view::npos) end = text.size();
  error.sourceLine = utf16ToGbk(text.substr(begin, std::min(end - begin, kSourceLineChars)));
  return error;
}

void ScriptEngine::raise(ScriptErrorCode code) {
  // The error is placed at the current token's start, with the cursor's line. raise always throws,
  // so no statement after a call to it runs.
  error_ = scriptErrorAt(code, text_, token_.position, cursor_.line);
  throw ScriptAbort{code};
}

void ScriptEngine::exitRun() { raise(ScriptErrorCode::None); }

void ScriptEngine::advance() {
  // At End the token stays End, so loops that wait for End stop instead of lexing past the text.
  if (token_.kind != TokenKind::End) token_ = lex(text_, cursor_);
}

void ScriptEngine::seek(LexCursor where) {
  cursor_ = where;
  token_ = lex(text_, cursor_);
}

void ScriptEngine::expect(TokenKind kind, ScriptErrorCode code) {
  if (token_.kind != kind) raise(code);
}

Value ScriptEngine::checked(std::optional<Value> v) {
  // A nullopt from the value operations, meaning the types do not fit, becomes TypeMismatch.
  if (!v) raise(ScriptErrorCode::TypeMismatch);
  return std::move(*v);
}

Value ScriptEngine::hostResult(const Value& v) {
  // An error value from a host ends the run with HostError.
  if (v.isError()) raise(ScriptErrorCode::HostError);
  return v;
}

// ---- frames and tables

void ScriptEngine::enterFrame() {
  // A frame records where to resume (the current token), the variable count, the loop depth and an
  // empty result. kMaxFrames nested frames raise StackOverflow.
  if (frames_.size() >= kMaxFrames) raise(ScriptErrorCode::StackOverflow);
  frames_.push_back(Frame{at(token_), variables_.size(), loopDepth_, Value()});
}

void ScriptEngine::leaveFrame(bool resumeCaller) {
  Frame f = std::move(frames_.back());
  frames_.pop_back();
  // Erases every variable created since the frame was entered and restores loopDepth_. With
  // resumeCaller, the lexer seeks back to the token recorded at entry, which is how a function
  // call or nested evaluation returns to its call site.
  if (variables_.size() > f.variableCount)
    variables_.erase(variables_.begin() + static_cast<std::ptrdiff_t>(f.variableCount), variables_.end());
  loopDepth_ = f.loopDepth;
  if (resumeCaller) seek(f.resume);
}

ScriptEngine::Variable* ScriptEngine::findVariable(std::u16string_view name) {
  // Searches from the newest entry, so an inner declaration shadows an outer one with the same
  // name.
  for (auto it = variables_.rbegin(); it != variables_.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

void ScriptEngine::createVariable(std::u16string name, Value value) {
  if (variables_.size() >= kMaxVariables) raise(ScriptErrorCode::CompilerLimitation);
  variables_.push_back(Variable{std::move(name), std::move(value)});
}

const ScriptEngine::Object* ScriptEngine::findObject(std::u16string_view name) const {
  for (const auto& o : objects_)
    if (!o.name.empty() && o.name == name) return &o;
  return nullptr;
}

// ---- statements

void ScriptEngine::runStatements(TokenKind until) {
  while (token_.kind != until && token_.kind != TokenKind::End && flow_ == Flow::Normal) statement();
}

void ScriptEngine::statement() {
  Depth depth(nesting_);
  // Nesting beyond kMaxNesting raises StackOverflow. break is legal only where loopDepth_ is above
  // zero, which loops and switch provide. End returns without counting a statement.
  if (nesting_ > kMaxNesting) raise(ScriptErrorCode::StackOverflow);
  switch (token_.kind) {
    case TokenKind::Identifier: assignmentOrCall(); break;
    case TokenKind::Semicolon: advance(); break;
    case TokenKind::LeftBrace: block(); break;
    case TokenKind::If: ifStatement(); break;
    case TokenKind::While: whileStatement(); break;
    case TokenKind::For: forStatement(); break;
    case TokenKind::Switch: switchStatement(); break;
    case TokenKind::Function: functionDeclaration(); break;
    case TokenKind::Var: varStatement(); break;
    case TokenKind::Return: returnStatement(); break;
    case TokenKind::Break:
      if (loopDepth_ == 0) raise(ScriptErrorCode::UnscopedBreak);
      advance();
      flow_ = Flow::Break;
      break;
    case TokenKind::End: return;
    default: raise(ScriptErrorCode::KeywordExpected);
  }
  countStatement();
}

void ScriptEngine::countStatement() {
  // Every executed statement and every loop round is counted. cancelled_ is checked each time, and
  // a statementLimit_ of 0 means no limit; with a limit of 1000, the 1001st count raises
  // Cancelled.
  ++statementsRun_;
  if (cancelled_) raise(ScriptErrorCode::Cancelled);
  if (statementLimit_ != 0 && statementsRun_ > statementLimit_) raise(ScriptErrorCode::Cancelled);
}

void ScriptEngine::assignmentOrCall() {
  const std::u16string name = token_.text;
  // The token after the name decides the form. For x++, primary reads x, postfix gives x+1, and
  // the result is assigned back to x.
  const Token next = peek(text_, cursor_);
  switch (next.kind) {
    case TokenKind::Assign:
    case TokenKind::PlusAssign:
    case TokenKind::MinusAssign: {
      advance();
      const TokenKind op = token_.kind;
      advance();
      assign(name, op, sequence());
      return;
    }
    case TokenKind::Increment:
    case TokenKind::Decrement: assign(name, TokenKind::Assign, primary()); return;
    case TokenKind::Dot: {
      // The member form needs a named object, and a variable with the same name is a syntax error.
      // A member written without = is set to an empty Value.
      if (findVariable(name)) raise(ScriptErrorCode::SyntaxError);
      const Object* object = findObject(name);
      if (!object) raise(ScriptErrorCode::NameExpected);
      advance();
      advance();
      if (token_.kind != TokenKind::Identifier) raise(ScriptErrorCode::NameExpected);
      const std::u16string member = token_.text;
      advance();
      Value value;
      if (token_.kind == TokenKind::Assign) {
        advance();
        value = sequence();
      }
      if (!object->host->set(member, value)) raise(ScriptErrorCode::Undefined);
      return;
    }
    default: sequence(); return;  // a call or a bare expression; the value is dropped
  }
}

void ScriptEngine::assign(const std::u16string& name, TokenKind op, const Value& value) {
  if (Variable* v = findVariable(name)) {
    // += and -= on a variable use varAdd and varSub directly, without the type conversion that +
    // applies in expressions.
    if (op == TokenKind::PlusAssign) v->value = checked(varAdd(v->value, value));
    else if (op == TokenKind::MinusAssign) v->value = checked(varSub(v->value, value));
    else v->value = value;
    return;
  }
  // An unknown name is offered to the unnamed hosts in registration order. If none accepts it,
  // NameExpected is raised, so assignment never creates a variable; var does.
  for (const auto& o : objects_)
    if (o.name.empty() && o.host->set(name, value)) return;
  raise(ScriptErrorCode::NameExpected);
}

void ScriptEngine::block() {
  advance();
  // The block's own frame drops variables declared inside it at the brace. Under Break or Return
  // the brace is not consumed here; the loop or function that handles the flow moves past it.
  enterFrame();
  runStatements(TokenKind::RightBrace);
  if (flow_ == Flow::Normal) {
    expect(TokenKind::RightBrace, ScriptErrorCode::ParensMixup);
    advance();
  }
  leaveFrame(false);
}

void ScriptEngine::ifStatement() {
  advance();
  expect(TokenKind::LeftParen, ScriptErrorCode::ParensMixup);
  advance();
  // The condition is read with sequence, and the next token is consumed as the closing parenthesis
  // without checking it.
  const bool taken = sequence().isTrue();
  advance();  // the closing parenthesis, taken as written
  if (taken) {
    statement();
    if (flow_ != Flow::Normal) return;
    // The ";" ending the branch belongs to it when an else follows.
    if (token_.kind == TokenKind::Semicolon && peek(text_, cursor_).kind == TokenKind::Else) advance();
    if (token_.kind == TokenKind::Else) {
      advance();
      skipStatement();
    }
  } else {
    // The false branch is skipped unevaluated, and only the else branch runs.
    skipStatement();
    if (token_.kind == TokenKind::Else) {
      advance();
      statement();
    }
  }
}

void ScriptEngine::whileStatement() {
  advance();
  expect(TokenKind::LeftParen, ScriptErrorCode::ParensMixup);
  advance();
  // The condition's cursor is saved, and each round seeks back to it and evaluates it again. One
  // frame spans the whole loop, and its loopDepth_ increment makes break legal until leaveFrame
  // restores it.
  const LexCursor condition = at(token_);
  enterFrame();
  ++loopDepth_;
  for (;;) {
    seek(condition);
    const bool go = sequence().isTrue();
    expect(TokenKind::RightParen, ScriptErrorCode::ParensMixup);
    advance();
    if (!loopRound(go)) break;
  }
  leaveFrame(false);
}

// One round of a loop body at the current token; false when the loop ends (condition
// false, break or return), leaving the position after the body.
bool ScriptEngine::loopRound(bool go) {
  // The body's start is saved so that a break, which stops partway through the body, can seek back
  // and skip the whole body, leaving the position after it.
  const LexCursor body = at(token_);
  // A loop without a body (the text ends) would spin on nothing.
  if (token_.kind == TokenKind::End) raise(ScriptErrorCode::SyntaxError);
  if (!go) {
    skipStatement();
    return false;
  }
  // A round is counted before its body, so a loop with an empty body still reaches the statement
  // limit.
  countStatement();
  statement();
  if (flow_ == Flow::Break) {
    flow_ = Flow::Normal;
    seek(body);
    skipStatement();
    return false;
  }
  // Return ends the loop but keeps flow_ as Return, so the enclosing function sees it.
  return flow_ != Flow::Return;
}

void ScriptEngine::forStatement() {
  advance();
  expect(TokenKind::LeftParen, ScriptErrorCode::ParensMixup);
  advance();
  enterFrame();
  ++loopDepth_;
  // The initialiser is a var statement, an assignment or call, or nothing before the ";".
  if (token_.kind == TokenKind::Var) {
    varStatement();
  } else {
    if (token_.kind == TokenKind::Identifier) assignmentOrCall();
    expect(TokenKind::Semicolon, ScriptErrorCode::SyntaxError);
    advance();
  }
  const LexCursor condition = at(token_);
  for (;;) {
    seek(condition);
    const bool go = sequence().isTrue();
    expect(TokenKind::Semicolon, ScriptErrorCode::SyntaxError);
    advance();
    const LexCursor step = at(token_);
    // The step is skipped unevaluated to its matching ), counting parentheses. In
    // for(i=0;i<3;i=f(i)), the ( of f raises depth to 1, its ) lowers it to 0 without stopping,
    // and the final ) stops the scan.
    for (int depth = 0; token_.kind != TokenKind::End; advance()) {
      if (token_.kind == TokenKind::LeftParen) ++depth;
      if (token_.kind == TokenKind::RightParen && depth-- == 0) break;
    }
    expect(TokenKind::RightParen, ScriptErrorCode::ParensMixup);
    advance();
    if (!loopRound(go)) break;
    // After the body, the step runs from its saved cursor; an empty step is allowed. The next
    // round seeks back to the condition.
    seek(step);
    if (token_.kind != TokenKind::RightParen) {
      if (token_.kind != TokenKind::Identifier) raise(ScriptErrorCode::SyntaxError);
      assignmentOrCall();
    }
    expect(TokenKind::RightParen, ScriptErrorCode::ParensMixup);
  }
  leaveFrame(false);
}

void ScriptEngine::switchStatement() {
  advance();
  expect(TokenKind::LeftParen, ScriptErrorCode::ParensMixup);
  advance();
  // The subject is evaluated once, and each case value is compared with it by Value equality.
  const Value subject = sequence();
  expect(TokenKind::RightParen, ScriptErrorCode::ParensMixup);
  advance();
  expect(TokenKind::LeftBrace, ScriptErrorCode::ParensMixup);
  const LexCursor body = at(token_);
  advance();
  enterFrame();
  ++loopDepth_;
  // Break leaves the switch by seeking to the opening brace and skipping the whole body, landing
  // after its closing brace.
  auto leaveByBreak = [&] {
    flow_ = Flow::Normal;
    seek(body);
    skipStatement();
  };
  while (flow_ == Flow::Normal) {
    if (token_.kind == TokenKind::Case) {
      advance();
      const Value value = logical();
      expect(TokenKind::Colon, ScriptErrorCode::SyntaxError);
      advance();
      if (value == subject) {
        // A matching case runs statements up to the closing brace and then ends the switch scan.
        runStatements(TokenKind::RightBrace);
        if (flow_ == Flow::Break) {
          leaveByBreak();
        } else if (flow_ == Flow::Normal) {
          expect(TokenKind::RightBrace, ScriptErrorCode::ParensMixup);
          advance();
        }
        break;
      }
      // The statements of a case that does not match are skipped up to the next label or the
      // brace.
      while (token_.kind != TokenKind::Case && token_.kind != TokenKind::Default &&
             token_.kind != TokenKind::RightBrace && token_.kind != TokenKind::End)
        skipStatement();
    } else if (token_.kind == TokenKind::Default) {
      advance();
      expect(TokenKind::Colon, ScriptErrorCode::SyntaxError);
      advance();
      // default runs one statement when the scan reaches it. Unless that statement breaks, the
      // scan goes on to any labels after it.
      statement();
      if (flow_ == Flow::Break) {
        leaveByBreak();
        break;
      }
    } else if (token_.kind == TokenKind::RightBrace) {
      advance();
      break;
    } else if (token_.kind == TokenKind::End) {
      raise(ScriptErrorCode::ParensMixup);
    } else {
      skipStatement();
    }
  }
  leaveFrame(false);
}

void ScriptEngine::functionDeclaration() {
  // Functions may be declared only at top level, under unique names and up to kMaxFunctions. Only
  // the cursor of the parameter list is kept; the body is skipped. A function becomes callable
  // once its declaration has run, so a call placed earlier in the text finds no user function by
  // that name.
  if (!frames_.empty()) raise(ScriptErrorCode::InvalidScope);
  advance();
  if (token_.kind != TokenKind::Identifier) raise(ScriptErrorCode::NameExpected);
  const std::u16string name = token_.text;
  for (const auto& f : functions_)
    if (f.name == name) raise(ScriptErrorCode::DuplicatedEntry);
  if (functions_.size() >= kMaxFunctions) raise(ScriptErrorCode::CompilerLimitation);
  advance();
  expect(TokenKind::LeftParen, ScriptErrorCode::ParensMixup);
  const LexCursor parameters = at(token_);
  skipBalanced(TokenKind::LeftParen, TokenKind::RightParen);
  expect(TokenKind::LeftBrace, ScriptErrorCode::ParensMixup);
  skipBalanced(TokenKind::LeftBrace, TokenKind::RightBrace);
  functions_.push_back(UserFunction{name, parameters});
}

void ScriptEngine::varStatement() {
  advance();
  for (;;) {
    if (token_.kind != TokenKind::Identifier) raise(ScriptErrorCode::NameExpected);
    std::u16string name = token_.text;
    // Duplicates are checked only among the current frame's variables, so a nested block may
    // shadow an outer name.
    const std::size_t scopeStart = frames_.empty() ? 0 : frames_.back().variableCount;
    for (std::size_t i = scopeStart; i < variables_.size(); ++i)
      if (variables_[i].name == name) raise(ScriptErrorCode::DuplicatedEntry);
    advance();
    Value value;
    if (token_.kind == TokenKind::Assign) {
      advance();
      // The initialiser is read with logical, because a comma separates declarations.
      value = logical();
    }
    createVariable(std::move(name), std::move(value));
    if (token_.kind == TokenKind::Comma) {
      advance();
      continue;
    }
    expect(TokenKind::Semicolon, ScriptErrorCode::SyntaxError);
    advance();
    return;
  }
}

void ScriptEngine::returnStatement() {
  // return is legal only inside a frame: a function, block, loop, switch or evaluate.
  if (frames_.empty()) raise(ScriptErrorCode::InvalidScope);
  advance();
  Value value;
  if (token_.kind != TokenKind::Semicolon) value = sequence();
  expect(TokenKind::Semicolon, ScriptErrorCode::SyntaxError);
  advance();
  // The value is stored in every frame on the stack. This way a return inside nested blocks
  // reaches the function frame after the block frames have been left; for example, in f(){ {
  // return 5; } } the call yields 5.
  for (auto& f : frames_) f.result = value;
  flow_ = Flow::Return;
}

// Skips one statement unevaluated: a braced block to its matching brace, a control
// statement with its header and body, anything else to the next ";".
void ScriptEngine::skipStatement() {
  // Nesting is counted as in statement. The default case stops in front of a } without consuming
  // it, so skipping a block's last statement leaves the brace for the block.
  Depth depth(nesting_);
  if (nesting_ > kMaxNesting) raise(ScriptErrorCode::StackOverflow);
  switch (token_.kind) {
    case TokenKind::End: return;
    case TokenKind::LeftBrace: skipBalanced(TokenKind::LeftBrace, TokenKind::RightBrace); return;
    case TokenKind::If:
      advance();
      skipBalanced(TokenKind::LeftParen, TokenKind::RightParen);
      skipStatement();
      if (token_.kind == TokenKind::Else) {
        advance();
        skipStatement();
      }
      return;
    case TokenKind::While:
    case TokenKind::For:
    case TokenKind::Switch:
      advance();
      skipBalanced(TokenKind::LeftParen, TokenKind::RightParen);
      skipStatement();
      return;
    default:
      while (token_.kind != TokenKind::End && token_.kind != TokenKind::RightBrace) {
        const bool last = token_.kind == TokenKind::Semicolon;
        advance();
        if (last) break;
      }
  }
}

void ScriptEngine::skipBalanced(TokenKind open, TokenKind close) {
  // Does nothing unless the current token is open. Otherwise it consumes through the matching
  // close; "(a(b))" runs depth 1, 2, 1, 0 and stops after the last ). Reaching End first raises
  // ParensMixup.
  if (token_.kind != open) return;
  int depth = 0;
  while (token_.kind != TokenKind::End) {
    if (token_.kind == open) ++depth;
    if (token_.kind == close) --depth;
    advance();
    if (depth == 0) return;
  }
  raise(ScriptErrorCode::ParensMixup);
}

// ---- expressions

Value ScriptEngine::sequence() {
  // Precedence from loosest to tightest: sequence (comma), logical (and, or and xor at one level),
  // comparison, additive, multiplicative, negation, signedOperand, primary. Logical operators
  // therefore bind looser than comparisons.
  Value v = logical();
  while (token_.kind == TokenKind::Comma) {
    advance();
    v = logical();
  }
  return v;
}

Value ScriptEngine::logical() {
  Value v = comparison();
  for (;;) {
    HostOperator op;
    switch (token_.kind) {
      case TokenKind::And: op = HostOperator::And; break;
      case TokenKind::Or: op = HostOperator::Or; break;
      case TokenKind::Xor: op = HostOperator::Xor; break;
      default: return v;
    }
    advance();
    v = binary(op, v, comparison());
  }
}

Value ScriptEngine::comparison() {
  Value v = additive();
  while (token_.kind == TokenKind::Comparison) {
    const std::u16string& t = token_.text;
    HostOperator op;
    // The token text picks the operator; both != and <> mean not-equal, and any other comparison
    // text is a syntax error.
    if (t == u"=") op = HostOperator::Equal;
    else if (t == u"!=" || t == u"<>") op = HostOperator::NotEqual;
    else if (t == u"<") op = HostOperator::Less;
    else if (t == u"<=") op = HostOperator::LessOrEqual;
    else if (t == u">") op = HostOperator::Greater;
    else if (t == u">=") op = HostOperator::GreaterOrEqual;
    else raise(ScriptErrorCode::SyntaxError);
    advance();
    v = binary(op, v, additive());
  }
  return v;
}

Value ScriptEngine::additive() {
  Value v = multiplicative();
  while (token_.kind == TokenKind::Plus || token_.kind == TokenKind::Minus) {
    const HostOperator op = token_.kind == TokenKind::Plus ? HostOperator::Add : HostOperator::Subtract;
    advance();
    v = binary(op, v, multiplicative());
  }
  return v;
}

Value ScriptEngine::multiplicative() {
  Value v = negation();
  while (token_.kind == TokenKind::Star || token_.kind == TokenKind::Slash) {
    const HostOperator op = token_.kind == TokenKind::Star ? HostOperator::Multiply : HostOperator::Divide;
    advance();
    v = binary(op, v, negation());
  }
  return v;
}

Value ScriptEngine::negation() {
  Value v = signedOperand();
  // Each Not token after the operand applies logical not once more.
  while (token_.kind == TokenKind::Not) {
    advance();
    v = notValue(v);
  }
  return v;
}

Value ScriptEngine::notValue(const Value& v) {
  Value out;
  // Unnamed hosts get the first chance at not and negation; varNot and varNeg apply only when none
  // accepts.
  for (const auto& o : objects_)
    if (o.name.empty() && o.host->logicalNot(v, out)) return out;
  return checked(varNot(v));
}

Value ScriptEngine::signedOperand() {
  if (token_.kind == TokenKind::Plus) {
    advance();
    return primary();
  }
  // The sign applies to one primary, so -a*b is (-a)*b.
  if (token_.kind != TokenKind::Minus) return primary();
  advance();
  const Value v = primary();
  Value out;
  for (const auto& o : objects_)
    if (o.name.empty() && o.host->negate(v, out)) return out;
  return checked(varNeg(v));
}

Value ScriptEngine::primary() {
  Depth depth(nesting_);
  if (nesting_ > kMaxNesting) raise(ScriptErrorCode::StackOverflow);
  switch (token_.kind) {
    case TokenKind::Identifier: return identifierValue();
    case TokenKind::LeftParen: {
      advance();
      Value v = logical();
      expect(TokenKind::RightParen, ScriptErrorCode::ParensMixup);
      advance();
      return v;
    }
    case TokenKind::Integer: {
      // Digits accumulate in 64 bits, and TypeMismatch is raised as soon as the value passes the
      // int32 maximum. Since the literal carries no sign, 2147483648 fails, and so does
      // -2147483648.
      std::int64_t n = 0;
      for (char16_t c : token_.text) {
        n = n * 10 + (c - u'0');
        if (n > std::numeric_limits<std::int32_t>::max()) raise(ScriptErrorCode::TypeMismatch);
      }
      advance();
      return Value::integer(static_cast<std::int32_t>(n));
    }
    case TokenKind::Real: {
      const auto d = parseNumber(token_.text);
      if (!d) raise(ScriptErrorCode::TypeMismatch);
      advance();
      return Value::real(*d);
    }
    case TokenKind::String: {
      Value v = Value::string(token_.body);
      advance();
      return v;
    }
    // A missing operand reads as an empty Value rather than an error.
    case TokenKind::End: return Value();
    default: advance(); return Value();  // an unexpected token leaves the operand empty
  }
}

Value ScriptEngine::identifierValue() {
  const std::u16string name = token_.text;
  advance();
  // Lookup order: variables, named objects (then .member as a call or a get), user functions,
  // calls on unnamed hosts, gets on unnamed hosts. Anything left raises Undefined.
  if (const Variable* v = findVariable(name)) return postfix(v->value);
  std::array<Value, kMaxCallArguments> arguments;
  if (const Object* object = findObject(name)) {
    expect(TokenKind::Dot, ScriptErrorCode::SyntaxError);
    advance();
    if (token_.kind != TokenKind::Identifier) raise(ScriptErrorCode::NameExpected);
    const std::u16string member = token_.text;
    advance();
    Value out;
    if (token_.kind == TokenKind::LeftParen) {
      const std::size_t count = argumentList(arguments.data());
      if (!object->host->call(member, std::span<const Value>(arguments.data(), count), out))
        raise(ScriptErrorCode::Undefined);
    } else if (!object->host->get(member, out)) {
      raise(ScriptErrorCode::Undefined);
    }
    return postfix(hostResult(out));
  }
  if (token_.kind == TokenKind::LeftParen) {
    // Arguments are evaluated before the function is looked up, so their effects happen even when
    // the name turns out undefined.
    const std::size_t count = argumentList(arguments.data());
    for (const auto& f : functions_)
      if (f.name == name) return postfix(callUserFunction(f, arguments.data(), count));
    Value out;
    for (const auto& o : objects_)
      if (o.name.empty() && o.host->call(name, std::span<const Value>(arguments.data(), count), out))
        return postfix(hostResult(out));
    raise(ScriptErrorCode::Undefined);
  }
  Value out;
  for (const auto& o : objects_)
    if (o.name.empty() && o.host->get(name, out)) return postfix(hostResult(out));
  raise(ScriptErrorCode::Undefined);
}

Value ScriptEngine::postfix(Value v) {
  if (token_.kind == TokenKind::Dot) {
    advance();
    if (token_.kind != TokenKind::Identifier) raise(ScriptErrorCode::NameExpected);
    const std::u16string& member = token_.text;
    ValueType to;
    // Only these four conversions are members of a plain value; any other name raises Undefined.
    if (member == u"toString") to = ValueType::String;
    else if (member == u"toDate") to = ValueType::Date;
    else if (member == u"toInteger") to = ValueType::Integer;
    else if (member == u"toNumber") to = ValueType::Real;
    else raise(ScriptErrorCode::Undefined);
    advance();
    expect(TokenKind::LeftParen, ScriptErrorCode::ParensMixup);
    advance();
    expect(TokenKind::RightParen, ScriptErrorCode::ParensMixup);
    advance();
    return checked(changeType(v, to));
  }
  if (token_.kind == TokenKind::Increment || token_.kind == TokenKind::Decrement) {
    const HostOperator op = token_.kind == TokenKind::Increment ? HostOperator::Add : HostOperator::Subtract;
    advance();
    // In an expression, x++ yields x plus 1 without storing it; only the statement form in
    // assignmentOrCall writes the result back.
    return binary(op, v, Value::integer(1));
  }
  return v;
}

std::size_t ScriptEngine::argumentList(Value* arguments) {
  // Called on the "(", which the first advance steps over. More than kMaxCallArguments arguments
  // raise TooManyParameters.
  advance();
  if (token_.kind == TokenKind::RightParen) {
    advance();
    return 0;
  }
  std::size_t count = 0;
  for (;;) {
    if (count == kMaxCallArguments) raise(ScriptErrorCode::TooManyParameters);
    arguments[count++] = logical();
    if (token_.kind == TokenKind::Comma) {
      advance();
      continue;
    }
    expect(TokenKind::RightParen, ScriptErrorCode::ParensMixup);
    advance();
    return count;
  }
}

Value ScriptEngine::callUserFunction(const UserFunction& f, const Value* arguments, std::size_t count) {
  // The frame records the token after the argument list as the resume point. loopDepth_ is set to
  // 0 so that a break inside the function cannot reach the caller's loop.
  enterFrame();
  loopDepth_ = 0;
  seek(f.parameters);
  expect(TokenKind::LeftParen, ScriptErrorCode::ParensMixup);
  advance();
  for (std::size_t i = 0; token_.kind == TokenKind::Identifier; ++i) {
    // Parameters are read again from the saved cursor on each call. Missing arguments are empty,
    // and extra arguments are ignored.
    createVariable(token_.text, i < count ? arguments[i] : Value());
    advance();
    if (token_.kind != TokenKind::Comma) break;
    advance();
  }
  expect(TokenKind::RightParen, ScriptErrorCode::ParensMixup);
  advance();
  expect(TokenKind::LeftBrace, ScriptErrorCode::ParensMixup);
  advance();
  runStatements(TokenKind::RightBrace);
  if (flow_ == Flow::Normal) expect(TokenKind::RightBrace, ScriptErrorCode::ParensMixup);
  // Return flow stops at the call. The result is empty when no return ran, and leaveFrame(true)
  // seeks back to the call site.
  flow_ = Flow::Normal;
  Value result = frames_.back().result;
  leaveFrame(true);
  return result;
}

Value ScriptEngine::binary(HostOperator op, const Value& left, const Value& right) {
  Value out;
  // The first unnamed host that accepts the operator decides the result. Otherwise scalarOperator
  // applies, and a type mismatch there raises TypeMismatch.
  for (const auto& o : objects_)
    if (o.name.empty() && o.host->binary(op, left, right, out)) return out;
  return checked(scalarOperator(op, left, right));
}

std::optional<Value> scalarOperator(HostOperator op, const Value& left, const Value& right) {
  auto compare = [&](auto predicate) -> std::optional<Value> {
    const auto c = varCompare(left, right);
    if (!c) return std::nullopt;
    return Value::boolean(predicate(*c));
  };
  switch (op) {
    case HostOperator::Add:
    case HostOperator::Subtract: {
      // The right operand takes the left one's type first: "1" + 2 is "12".
      std::optional<Value> r = left.type() == right.type() ? right : changeType(right, left.type());
      if (!r) return std::nullopt;
      return op == HostOperator::Add ? varAdd(left, *r) : varSub(left, *r);
    }
    case HostOperator::Multiply: return varMul(left, right);
    case HostOperator::Divide: return varDiv(left, right);
    case HostOperator::Equal: return compare([](int c) { return c == 0; });
    case HostOperator::NotEqual: return compare([](int c) { return c != 0; });
    case HostOperator::Less: return compare([](int c) { return c < 0; });
    case HostOperator::LessOrEqual: return compare([](int c) { return c <= 0; });
    case HostOperator::Greater: return compare([](int c) { return c > 0; });
    case HostOperator::GreaterOrEqual: return compare([](int c) { return c >= 0; });
    case HostOperator::And: return varAnd(left, right);
    case HostOperator::Or: return varOr(left, right);
    case HostOperator::Xor: return varXor(left, right);
  }
  return std::nullopt;
}

Value ScriptEngine::evaluateNested(std::u16string text) {
  // Reads one expression from new text inside a new frame. leaveFrame(true) then seeks back to the
  // token current at entry, restoring the caller's position. Unlike evaluate, an error is not
  // caught here and ends the enclosing run.
  enterFrame();
  sources_.push_back(std::move(text));
  const std::u16string_view callerText = text_;
  text_ = sources_.back();
  cursor_ = {};
  token_ = lex(text_, cursor_);
  Value v = sequence();
  text_ = callerText;
  leaveFrame(true);
  return v;
}

}  // namespace ostrel
