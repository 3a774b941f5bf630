#include "formula/CompiledLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "formula/FormulaEngine.h"

namespace ostrel {
namespace {

// Long enough for several passes of a chain, with INVALID, zero and NaN bars.
std::vector<KBar> oddBars(std::size_t n) {
  std::vector<KBar> bars(n);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const float p = 10.0f + static_cast<float>(i % 7);
    bars[i] = KBar{1273939200 + static_cast<std::int32_t>(i) * 86400, p, p + 1, p - 1, p + 0.5f, 1000, 2000};
  }
  for (std::size_t i = 4; i < n; i += 97) bars[i].close = INVALID;
  for (std::size_t i = 9; i < n; i += 61) bars[i].open = 0.0f;
  for (std::size_t i = 13; i < n; i += 101) bars[i].high = std::numeric_limits<float>::quiet_NaN();
  return bars;
}

// One evaluation of a formula text, compiled or run as text by the script engine.
struct Evaluation {
  Evaluation(const FormulaEngine& formulas, std::u16string_view text, bool compile, const std::vector<KBar>& bars)
      : runtime(engine, formulas.functions(), nullptr) {
    formulas.translator().parseFormula(text, lines);
    if (compile) runtime.compileLines(lines);
    FormulaData data;
    data.bars = &bars;
    runtime.data().rebuild(data, arrays);
    runtime.installDataNames({{u"N", 5.0}}, 0, static_cast<int>(bars.size()) - 1);
    runtime.runLines(lines);
  }
  SharedBarArrays arrays;
  ScriptEngine engine;
  FormulaRuntime runtime;
  std::vector<FormulaLine> lines;
};

bool sameValue(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (!a.isSeries()) return a == b;
  const Series x = a.asSeries(), y = b.asSeries();
  return x.length == y.length && std::memcmp(x.data, y.data, x.length * sizeof(float)) == 0;
}

// The same collected values bit for bit, and for a failing line the same error record,
// down to its context and line.
void expectSame(const Evaluation& compiled, const Evaluation& interpreted, std::size_t failingLines) {
  ASSERT_EQ(compiled.lines.size(), interpreted.lines.size());
  for (std::size_t i = 0; i < compiled.lines.size(); ++i) {
    const auto& a = compiled.lines[i].values;
    const auto& b = interpreted.lines[i].values;
    ASSERT_EQ(a.size(), b.size()) << "line " << i;
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_TRUE(sameValue(a[k], b[k])) << "line " << i;
  }
  const auto& e = compiled.runtime.lineErrors();
  const auto& f = interpreted.runtime.lineErrors();
  ASSERT_EQ(e.size(), f.size());
  EXPECT_EQ(e.size(), failingLines);
  for (std::size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].line, f[i].line);
    EXPECT_EQ(e[i].error.code, f[i].error.code);
    EXPECT_EQ(e[i].error.message, f[i].error.message);
    EXPECT_EQ(e[i].error.line, f[i].error.line);
    EXPECT_EQ(e[i].error.context, f[i].error.context);
    EXPECT_EQ(e[i].error.sourceLine, f[i].error.sourceLine);
  }
}

// The compiled lines give what the interpreter gives, chains of operators in one pass
// included.
TEST(CompiledLineTest, RunsAsTheInterpreterDoes) {
  const FormulaEngine formulas;
  const struct {
    const char16_t* text;
    std::size_t failingLines;
  } cases[] = {
      {u"MID:=(C+O)/2;BODY:C-O;RANGE:(H-L)*100/C;UP:C>MID AND V>1001;", 0},
      {u"A:MA(C,N)+CLOSE()-OPEN();B:=REF(A,1);C1:A>B OR NOT(A);D:-A;E:C!;", 0},
      {u"A:SMA(C,3,1);B:SMA(C,3,1)*2;D:IF(A>B,1,-1.5);E:CROSS(A,B);", 0},
      {u"STICKLINE(C>O,C,O,1,0),COLORRED;DRAWTEXT(C>O,L,'up');X:=STICKLINE(C>O,C,O,1,0);", 0},
      {u"A:1+2*3-4/5;B:'x'+1;D:1<2;E:2>=2.5 AND 1;F:DRAWNULL;G:DATE+CAPITAL+PERIOD;", 0},
      // Chains of operators, with numbers that are floats and numbers that are not.
      {u"A:(C+O)/2;B:(H-L)*100/C;D:C>A AND V>1001;E:C*1.1+O/3-2;F:1+2*C;G:(1+2)*C;H:C*(N+1)/N;", 0},
      {u"A:'2'*C+O;B:C>O=1;D:2=C+O-C;E:C-O-H-L-V-A-C-O-H;F:(C>O)+(C<O)*2-(C=O);G:1=2 OR C>O AND 1;", 0},
      // Failures at run time, the last one on the second line of a statement.
      {u"A:NOSUCH+1;B:C;", 1},
      {u"A:'a'*C;B:'a'-1;D:-'x';E:MA(C);F:C+\r\n  NOSUCH;", 5},
      {u"A:B;B:1;D:B+A;", 1},
      // Scripts only the interpreter runs: a syntax error, an over-long integer.
      {u"A:C+(O;B:C+99999999999;D:C.toString();", 3},
      {u"A:C+O*'x';B:C+O+NOSUCH;D:1+2*'y';", 3},
  };
  const std::vector<KBar> barSets[] = {oddBars(30), oddBars(700)};
  for (const auto& [text, failingLines] : cases) {
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    for (const auto& bars : barSets) {
      const Evaluation compiled(formulas, text, true, bars), interpreted(formulas, text, false, bars);
      expectSame(compiled, interpreted, failingLines);
    }
  }
}

TEST(CompiledLineTest, LeavesToTheInterpreterWhatItDoesNotRun) {
  const FormulaEngine formulas;
  ScriptEngine engine;
  FormulaRuntime runtime(engine, formulas.functions(), nullptr);
  EXPECT_TRUE(CompiledLine::compile(u"A:=Excute(C+O);", true, runtime));
  EXPECT_TRUE(CompiledLine::compile(u"DRAWBASELINE(1,'a');;", false, runtime));
  for (const char16_t* script : {u"A:=Excute(C+(O);", u"A:=Excute(C.toString());", u"if (1) A:=2;",
                                 u"A:=Excute(2147483648);", u"A:=Excute(C", u"var X;", u"A++;", u"A:=(1,2);"})
    EXPECT_FALSE(CompiledLine::compile(script, true, runtime)) << std::string(script, script + 10);
}

}  // namespace
}  // namespace ostrel
