#pragma once
// A formula line's script parsed once into a tree whose variables and data names are
// slots of the runtime and whose calls are already resolved, so that a computation walks
// the tree instead of lexing the text and looking names up. It runs the statements the
// translator writes (assignments, calls, operators and literals) with the interpreter's
// order of evaluation, results and error records; a script using anything else (blocks,
// loops, declarations, member access, a syntax error) is not compiled and stays with the
// interpreter.
//
// A chain of operators over variables and literals (C>MID AND V>1001) runs in one pass
// when every operand is a series of one length or a number: chunk by chunk, each operator
// through the same element-wise loops as one at a time, so the results keep their bits
// while the intermediate series stay in a small buffer instead of the pool.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/CallTarget.h"
#include "formula/ScriptEngine.h"
#include "formula/Value.h"

namespace ostrel {

class FormulaRuntime;

class CompiledLine {
 public:
  // Nothing when the script needs the interpreter. Names are resolved in the runtime:
  // variables to its slots, calls for a line that is hidden or not.
  static std::optional<CompiledLine> compile(std::u16string_view script, bool hidden, FormulaRuntime& runtime);

  // False with the record the interpreter would have made when the run fails; what ran
  // before the failure stays done.
  bool run(FormulaRuntime& runtime, ScriptErrorRecord& error) const;

 private:
  friend class LineCompiler;

  // Where the interpreter stands when it reports an error of a node.
  struct Site {
    std::size_t position = 0;
    int line = 1;
  };
  enum class NodeKind : std::uint8_t { Constant, Variable, Call, Operator, Negate, Not };
  struct Node {
    NodeKind kind = NodeKind::Constant;
    HostOperator op = HostOperator::Add;
    // Constant: index into constants_; Variable: the slot; Call: first index into
    // arguments_; Operator, Negate, Not: the (left) operand node.
    std::uint32_t a = 0;
    // Call: the argument count; Operator: the right operand node.
    std::uint32_t b = 0;
    CallTarget target;
    Site site;
    std::uint32_t chain = kNoChain;  // an Operator heading a chain: index into chains_
  };
  static constexpr std::uint32_t kNoChain = 0xFFFFFFFF;
  // The operators of a chain in the order they apply, the last one the chain's head.
  // Each operand is a leaf (a variable or a literal, by index into leaves) or an earlier
  // step.
  struct ChainOperand {
    bool leaf = false;
    std::uint32_t index = 0;
  };
  struct ChainStep {
    HostOperator op = HostOperator::Add;
    ChainOperand left, right;
  };
  struct Chain {
    std::vector<std::uint32_t> leaves;  // nodes, in the order the interpreter reads them
    std::vector<ChainStep> steps;
    const void* key = nullptr;  // the runtime's key of the shape, for its call cache
  };
  static constexpr std::size_t kMaxChainLeaves = 8;
  // An assignment to a slot or an expression whose value is dropped; either evaluates a
  // comma sequence of expressions (arguments_[first..first+count)) and keeps the last.
  struct Statement {
    bool assigns = false;
    std::uint32_t slot = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  bool evaluate(FormulaRuntime& runtime, std::uint32_t node, Value& out, ScriptErrorRecord& error) const;
  bool fail(ScriptErrorCode code, const Site& site, ScriptErrorRecord& error) const;
  // Finds the chains once the whole line is parsed.
  void findChains(FormulaRuntime& runtime);
  ChainOperand addToChain(std::uint32_t node, Chain& chain) const;
  // False, having done nothing, when an operand is missing or does not suit one pass.
  bool runChain(FormulaRuntime& runtime, const Chain& chain, Value& out) const;

  std::u16string script_;
  std::vector<Node> nodes_;
  std::vector<Value> constants_;
  std::vector<std::uint32_t> arguments_;  // node indices of call arguments and sequences
  std::vector<Statement> statements_;
  std::vector<Chain> chains_;
};

}  // namespace ostrel
