/*
 * Compiles a formula line's script once so it can be run many times. LineCompiler is a
 * recursive-descent parser that resolves names to runtime slots and call targets as it goes. It
 * appends each node after its operands, call and sequence operands to arguments_, and literals to
 * constants_; any unsupported construct makes compile return nothing. findChains then marks
 * operator subtrees that runChain can evaluate in fixed-size passes. run walks the statements
 * through evaluate, which tries a chain, then the runtime, then the scalar rules, and turns
 * failures into error records at each node's site.
 */
#include "formula/CompiledLine.h"

#include <algorithm>
#include <array>
#include <limits>

#include "formula/FormulaRuntime.h"
#include "formula/ScriptLexer.h"
#include "formula/SeriesOperators.h"

namespace ostrel {

// Parses as the interpreter does, token for token, and gives up (nullopt) wherever the
// interpreter would raise an error that depends on the text alone or run something a
// formula line does not need.
class LineCompiler {
 public:
  LineCompiler(std::u16string_view script, bool hidden, FormulaRuntime& runtime)
      : hidden_(hidden), runtime_(runtime) {
    // The line keeps its own copy for error records and text_ views that copy; lexing the first
    // token here keeps token_ always the current, not yet consumed token.
    line_.script_ = std::u16string(script);
    text_ = line_.script_;
    token_ = lex(text_, cursor_);
  }

  std::optional<CompiledLine> compile() {
    // Every statement must compile; one failure abandons the whole line.
    while (token_.kind != TokenKind::End)
      if (!statement()) return std::nullopt;
    line_.findChains(runtime_);
    return std::move(line_);
  }

 private:
  using Node = CompiledLine::Node;
  using NodeKind = CompiledLine::NodeKind;
  // No node index reaches this value, so the index-returning parse functions use it to signal
  // failure.
  static constexpr std::uint32_t kFailed = std::numeric_limits<std::uint32_t>::max();

  void advance() {
    if (token_.kind != TokenKind::End) token_ = lex(text_, cursor_);
  }
  // Taken after a node's last token is consumed, which is where the interpreter stands when it
  // reports that node's error.
  CompiledLine::Site site() const { return {token_.position, cursor_.line}; }
  std::uint32_t add(Node node) {
    // Operands are always added before the node using them, so every operand index is smaller than
    // its user's index.
    line_.nodes_.push_back(node);
    return static_cast<std::uint32_t>(line_.nodes_.size() - 1);
  }
  // Counts nesting as the interpreter does; deeper text overflows its stack there.
  struct Nesting {
    // depth_ rises on construction and falls on destruction, so it counts the statement and
    // primary frames currently open.
    explicit Nesting(int& n) : depth(++n), counter(n) {}
    ~Nesting() { --counter; }
    bool tooDeep() const { return depth > ScriptEngine::kMaxNesting; }
    int depth;
    int& counter;
  };

  bool statement() {
    Nesting nesting(depth_);
    if (nesting.tooDeep()) return false;
    if (token_.kind == TokenKind::Semicolon) {
      advance();
      return true;
    }
    if (token_.kind != TokenKind::Identifier) return false;
    CompiledLine::Statement s;
    // One token of lookahead tells an assignment apart from an expression that starts with a name.
    const Token next = peek(text_, cursor_);
    if (next.kind == TokenKind::Assign || next.kind == TokenKind::PlusAssign ||
        next.kind == TokenKind::MinusAssign) {
      // No script variable exists in a formula line, so every assignment goes to the
      // runtime, whatever its operator.
      s.assigns = true;
      // The statement stores the sequence's value into this slot via setSlot.
      s.slot = runtime_.slotOf(token_.text);
      advance();
      advance();
    } else if (next.kind == TokenKind::Increment || next.kind == TokenKind::Decrement ||
               next.kind == TokenKind::Dot) {
      // Increment, decrement or member access on the leading name is left to the interpreter.
      return false;
    }
    if (!sequence(s.first, s.count)) return false;
    line_.statements_.push_back(s);
    return true;
  }

  bool sequence(std::uint32_t& first, std::uint32_t& count) {
    // Items are buffered and appended together because calls inside them append their own
    // arguments to arguments_ while parsing, and a Statement's range must be contiguous.
    std::vector<std::uint32_t> items;
    for (;;) {
      const std::uint32_t v = logical();
      if (v == kFailed) return false;
      items.push_back(v);
      if (token_.kind != TokenKind::Comma) break;
      advance();
    }
    first = static_cast<std::uint32_t>(line_.arguments_.size());
    count = static_cast<std::uint32_t>(items.size());
    line_.arguments_.insert(line_.arguments_.end(), items.begin(), items.end());
    return true;
  }

  std::uint32_t operation(HostOperator op, std::uint32_t left, std::uint32_t right) {
    // Callers only reach here with a valid left index, so only the right one needs checking.
    if (right == kFailed) return kFailed;
    Node n;
    n.kind = NodeKind::Operator;
    n.op = op;
    n.a = left;
    n.b = right;
    n.site = site();
    return add(n);
  }

  // And, Or and Xor share the lowest precedence and associate left: A AND B OR C is (A AND B) OR
  // C.
  std::uint32_t logical() {
    std::uint32_t v = comparison();
    while (v != kFailed) {
      HostOperator op;
      switch (token_.kind) {
        case TokenKind::And: op = HostOperator::And; break;
        case TokenKind::Or: op = HostOperator::Or; break;
        case TokenKind::Xor: op = HostOperator::Xor; break;
        default: return v;
      }
      advance();
      v = operation(op, v, comparison());
    }
    return v;
  }

  std::uint32_t comparison() {
    std::uint32_t v = additive();
    while (v != kFailed && token_.kind == TokenKind::Comparison) {
      const std::u16string& t = token_.text;
      HostOperator op;
      if (t == u"=") op = HostOperator::Equal;
      else if (t == u"!=" || t == u"<>") op = HostOperator::NotEqual;
      else if (t == u"<") op = HostOperator::Less;
      else if (t == u"<=") op = HostOperator::LessOrEqual;
      else if (t == u">") op = HostOperator::Greater;
      else if (t == u">=") op = HostOperator::GreaterOrEqual;
      else return kFailed;
      advance();
      v = operation(op, v, additive());
    }
    return v;
  }

  std::uint32_t additive() {
    std::uint32_t v = multiplicative();
    while (v != kFailed && (token_.kind == TokenKind::Plus || token_.kind == TokenKind::Minus)) {
      const HostOperator op = token_.kind == TokenKind::Plus ? HostOperator::Add : HostOperator::Subtract;
      advance();
      v = operation(op, v, multiplicative());
    }
    return v;
  }

  std::uint32_t multiplicative() {
    std::uint32_t v = negation();
    while (v != kFailed && (token_.kind == TokenKind::Star || token_.kind == TokenKind::Slash)) {
      const HostOperator op = token_.kind == TokenKind::Star ? HostOperator::Multiply : HostOperator::Divide;
      advance();
      v = operation(op, v, negation());
    }
    return v;
  }

  // Not follows its operand, applies once per Not token and binds tighter than * and /, so A*B NOT
  // is A*(B NOT).
  std::uint32_t negation() {
    std::uint32_t v = signedOperand();
    while (v != kFailed && token_.kind == TokenKind::Not) {
      advance();
      Node n;
      n.kind = NodeKind::Not;
      n.a = v;
      n.site = site();
      v = add(n);
    }
    return v;
  }

  // A leading Plus adds no node; Minus wraps only the next primary, so -A*B is (-A)*B, and -+A
  // fails because primary accepts no sign.
  std::uint32_t signedOperand() {
    if (token_.kind == TokenKind::Plus) {
      advance();
      return primary();
    }
    if (token_.kind != TokenKind::Minus) return primary();
    advance();
    const std::uint32_t v = primary();
    if (v == kFailed) return kFailed;
    Node n;
    n.kind = NodeKind::Negate;
    n.a = v;
    n.site = site();
    return add(n);
  }

  std::uint32_t constant(Value v) {
    line_.constants_.push_back(std::move(v));
    Node n;
    n.kind = NodeKind::Constant;
    n.a = static_cast<std::uint32_t>(line_.constants_.size() - 1);
    return add(n);
  }

  std::uint32_t primary() {
    // Counted here too, so each parenthesis or call level adds depth as in the interpreter.
    Nesting nesting(depth_);
    if (nesting.tooDeep()) return kFailed;
    switch (token_.kind) {
      case TokenKind::Identifier: return identifier();
      case TokenKind::LeftParen: {
        advance();
        const std::uint32_t v = logical();
        if (v == kFailed || token_.kind != TokenKind::RightParen) return kFailed;
        advance();
        return v;
      }
      case TokenKind::Integer: {
        // Digits accumulate in 64 bits and fail once past the int32 maximum: 2147483647 compiles,
        // while 2147483648 stays with the interpreter.
        std::int64_t n = 0;
        for (char16_t c : token_.text) {
          n = n * 10 + (c - u'0');
          if (n > std::numeric_limits<std::int32_t>::max()) return kFailed;
        }
        advance();
        return constant(Value::integer(static_cast<std::int32_t>(n)));
      }
      case TokenKind::Real: {
        const auto d = parseNumber(token_.text);
        if (!d) return kFailed;
        advance();
        return constant(Value::real(*d));
      }
      case TokenKind::String: {
        Value v = Value::string(token_.body);
        advance();
        return constant(std::move(v));
      }
      default: return kFailed;
    }
  }

  std::uint32_t identifier() {
    const std::u16string name = token_.text;
    advance();
    Node n;
    if (token_.kind == TokenKind::LeftParen) {
      // Held locally like sequence items, so arguments of nested calls do not interleave with this
      // call's range.
      std::array<std::uint32_t, kMaxCallArguments> items;
      std::uint32_t count = 0;
      advance();
      if (token_.kind == TokenKind::RightParen) {
        advance();
      } else {
        for (;;) {
          // An argument beyond kMaxCallArguments fails the line rather than overflowing items.
          if (count == kMaxCallArguments) return kFailed;
          const std::uint32_t v = logical();
          if (v == kFailed) return kFailed;
          items[count++] = v;
          if (token_.kind == TokenKind::Comma) {
            advance();
            continue;
          }
          if (token_.kind != TokenKind::RightParen) return kFailed;
          advance();
          break;
        }
      }
      n.kind = NodeKind::Call;
      n.a = static_cast<std::uint32_t>(line_.arguments_.size());
      n.b = count;
      // The target is fixed now from the name, argument count and hidden flag, so run never looks
      // the name up.
      n.target = runtime_.resolveCall(name, count, hidden_);
      line_.arguments_.insert(line_.arguments_.end(), items.begin(), items.begin() + count);
    } else {
      n.kind = NodeKind::Variable;
      n.a = runtime_.slotOf(name);
    }
    n.site = site();
    // Conversions and increments after an operand stay with the interpreter.
    if (token_.kind == TokenKind::Dot || token_.kind == TokenKind::Increment ||
        token_.kind == TokenKind::Decrement)
      return kFailed;
    return add(n);
  }

  CompiledLine line_;
  std::u16string_view text_;
  Token token_;
  LexCursor cursor_;
  int depth_ = 0;
  bool hidden_;
  FormulaRuntime& runtime_;
};

std::optional<CompiledLine> CompiledLine::compile(std::u16string_view script, bool hidden, FormulaRuntime& runtime) {
  return LineCompiler(script, hidden, runtime).compile();
}

// Nodes come after their operands, so one pass forward sees every operand first.
void CompiledLine::findChains(FormulaRuntime& runtime) {
  // An Operator whose operands are Variable or Constant leaves or chainable operators, with at
  // most kMaxChainLeaves leaves in total, is chainable. Its operands are marked inChain, so only
  // the topmost becomes a head. In C>MID AND V>1001 each comparison has 2 leaves and AND has 4.
  const std::size_t n = nodes_.size();
  // Leaves of an operator made only of operators, variables and literals.
  std::vector<std::uint32_t> leaves(n, 0);
  std::vector<bool> chainable(n, false), inChain(n, false);
  auto leavesOf = [&](std::uint32_t k) -> std::uint32_t {
    const NodeKind kind = nodes_[k].kind;
    if (kind == NodeKind::Variable || kind == NodeKind::Constant) return 1;
    // Calls, Negate, Not and non-chainable operators count 0, which stops a chain there.
    return chainable[k] ? leaves[k] : 0;
  };
  for (std::uint32_t k = 0; k < n; ++k) {
    const Node& node = nodes_[k];
    if (node.kind != NodeKind::Operator) continue;
    const std::uint32_t left = leavesOf(node.a), right = leavesOf(node.b);
    // If the total would pass 8 leaves, this operator stays out and its unmarked operands may head
    // chains of their own.
    chainable[k] = left && right && left + right <= kMaxChainLeaves;
    if (!chainable[k]) continue;
    leaves[k] = left + right;
    inChain[node.a] = inChain[node.b] = true;
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    // A single operator is no chain: it goes through the runtime, whose cache may have it.
    if (!chainable[k] || inChain[k] || leaves[k] < 3) continue;
    Chain chain;
    addToChain(k, chain);
    std::vector<std::uint32_t> shape;
    for (const ChainStep& s : chain.steps)
      shape.insert(shape.end(), {static_cast<std::uint32_t>(s.op), s.left.leaf, s.left.index, s.right.leaf,
                                 s.right.index});
    // The shape lists each step's operator and operand references; the runtime turns it into the
    // key its call cache files this chain under.
    chain.key = runtime.chainKey(std::move(shape));
    nodes_[k].chain = static_cast<std::uint32_t>(chains_.size());
    chains_.push_back(std::move(chain));
  }
}

CompiledLine::ChainOperand CompiledLine::addToChain(std::uint32_t node, Chain& chain) const {
  // Left before right, recursively: leaves come in the interpreter's reading order and each step
  // follows the steps it reads, so the head is last.
  const Node& n = nodes_[node];
  if (n.kind != NodeKind::Operator) {
    chain.leaves.push_back(node);
    return {true, static_cast<std::uint32_t>(chain.leaves.size() - 1)};
  }
  ChainStep step;
  step.op = n.op;
  step.left = addToChain(n.a, chain);
  step.right = addToChain(n.b, chain);
  chain.steps.push_back(step);
  return {false, static_cast<std::uint32_t>(chain.steps.size() - 1)};
}

bool CompiledLine::runChain(FormulaRuntime& runtime, const Chain& chain, Value& out) const {
  // Bars per pass of a step: a multiple of the operators' own chunk, so every bar goes
  // through the same loop (vector or remainder) as in one operator over the whole series.
  constexpr std::uint32_t kPass = 256;
  std::array<Value, kMaxChainLeaves> values;
  std::array<SeriesOperand, kMaxChainLeaves> operands;
  std::uint32_t length = 0;
  bool anySeries = false;
  // A missing slot or an error value returns false, leaving evaluate to take the normal path and
  // report it.
  for (std::size_t i = 0; i < chain.leaves.size(); ++i) {
    const Node& leaf = nodes_[chain.leaves[i]];
    const Value* v = leaf.kind == NodeKind::Constant ? &constants_[leaf.a] : runtime.slotValue(leaf.a);
    if (!v || v->isError()) return false;
    const auto operand = SeriesOperand::of(*v);
    if (!operand) return false;
    if (operand->isSeries) {
      // Every series leaf must have the same length; scalar leaves apply to every bar.
      if (anySeries && operand->length != length) return false;
      length = operand->length;
      anySeries = true;
    }
    operands[i] = *operand;
    values[i] = *v;
  }
  // Every operator needs a series operand, else the interpreter's scalar rules apply.
  std::array<bool, kMaxChainLeaves> stepHasSeries{};
  auto hasSeries = [&](const ChainOperand& o) { return o.leaf ? operands[o.index].isSeries : stepHasSeries[o.index]; };
  for (std::size_t s = 0; s < chain.steps.size(); ++s) {
    stepHasSeries[s] = hasSeries(chain.steps[s].left) || hasSeries(chain.steps[s].right);
    // A step with two scalar operands sends the whole chain back to evaluate, which follows the
    // interpreter's scalar rules.
    if (!stepHasSeries[s]) return false;
  }
  // Some leaf is a series here, so 0 means empty series, which also take the normal path.
  if (length == 0) return false;
  const std::span<const Value> leaves(values.data(), chain.leaves.size());
  // The shape key plus the leaf values form the cache key, so repeating the chain over the same
  // buffers reuses the earlier series.
  if (const Value* cached = runtime.cachedResult(chain.key, leaves)) {
    out = *cached;
    return true;
  }

  const Series result = runtime.newSeries(length);
  // One row per intermediate step: at most 8 leaves give at most 7 steps.
  float passes[kMaxChainLeaves][kPass];
  for (std::uint32_t first = 0; first < length; first += kPass) {
    // For 600 bars the passes cover 256, 256 and 88 bars.
    const std::uint32_t count = std::min(kPass, length - first);
    auto operandAt = [&](const ChainOperand& o) {
      if (!o.leaf) return SeriesOperand{passes[o.index], count, 0, true};
      SeriesOperand leaf = operands[o.index];
      if (leaf.isSeries) {
        // Series leaves are shifted to the pass's first bar; scalars stay as they are.
        leaf.data += first;
        leaf.length -= first;
      }
      return leaf;
    };
    for (std::size_t s = 0; s < chain.steps.size(); ++s) {
      const ChainStep& step = chain.steps[s];
      const bool head = s + 1 == chain.steps.size();
      applySeriesOperator(step.op, operandAt(step.left), operandAt(step.right),
                          Series{head ? result.data + first : passes[s], count});
    }
  }
  out = Value::series(result);
  runtime.keepResult(chain.key, leaves, out);
  return true;
}

bool CompiledLine::fail(ScriptErrorCode code, const Site& site, ScriptErrorRecord& error) const {
  // Always returns false, so callers can return its result directly.
  error = scriptErrorAt(code, script_, site.position, site.line);
  return false;
}

bool CompiledLine::run(FormulaRuntime& runtime, ScriptErrorRecord& error) const {
  for (const Statement& s : statements_) {
    Value v;
    // Items run in order and v keeps the last; a failing item stops the line, leaving earlier
    // statements' assignments in place.
    for (std::uint32_t k = 0; k < s.count; ++k)
      if (!evaluate(runtime, arguments_[s.first + k], v, error)) return false;
    if (s.assigns) runtime.setSlot(s.slot, v);
  }
  return true;
}

bool CompiledLine::evaluate(FormulaRuntime& runtime, std::uint32_t index, Value& out,
                            ScriptErrorRecord& error) const {
  const Node& n = nodes_[index];
  switch (n.kind) {
    case NodeKind::Constant: out = constants_[n.a]; return true;
    case NodeKind::Variable: {
      const Value* v = runtime.slotValue(n.a);
      if (!v) return fail(ScriptErrorCode::Undefined, n.site, error);
      if (v->isError()) return fail(ScriptErrorCode::HostError, n.site, error);
      out = *v;
      return true;
    }
    case NodeKind::Call: {
      std::array<Value, kMaxCallArguments> arguments;
      // Arguments are evaluated left to right before the call, stopping at the first failure.
      for (std::uint32_t k = 0; k < n.b; ++k)
        if (!evaluate(runtime, arguments_[n.a + k], arguments[k], error)) return false;
      // invoke returning false is reported as Undefined; a call that succeeds with an error value
      // is a HostError.
      if (!runtime.invoke(n.target, std::span<const Value>(arguments.data(), n.b), out))
        return fail(ScriptErrorCode::Undefined, n.site, error);
      if (out.isError()) return fail(ScriptErrorCode::HostError, n.site, error);
      return true;
    }
    case NodeKind::Operator: {
      // A chain that does not suit one pass has done nothing, so the node carries on as a plain
      // binary operator.
      if (n.chain != kNoChain && runChain(runtime, chains_[n.chain], out)) return true;
      Value left, right;
      if (!evaluate(runtime, n.a, left, error) || !evaluate(runtime, n.b, right, error)) return false;
      // runtime.binary comes first and the scalar rules second; only when neither handles the pair
      // is it a TypeMismatch.
      if (runtime.binary(n.op, left, right, out)) return true;
      auto v = scalarOperator(n.op, left, right);
      if (!v) return fail(ScriptErrorCode::TypeMismatch, n.site, error);
      out = std::move(*v);
      return true;
    }
    case NodeKind::Negate:
    case NodeKind::Not: {
      Value operand;
      if (!evaluate(runtime, n.a, operand, error)) return false;
      const bool negate = n.kind == NodeKind::Negate;
      // Unary nodes follow the same order: the runtime first, then varNeg or varNot.
      if (negate ? runtime.negate(operand, out) : runtime.logicalNot(operand, out)) return true;
      auto v = negate ? varNeg(operand) : varNot(operand);
      if (!v) return fail(ScriptErrorCode::TypeMismatch, n.site, error);
      out = std::move(*v);
      return true;
    }
  }
  return false;
}

}  // namespace ostrel
