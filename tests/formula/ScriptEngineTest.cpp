/*
 * Runs ScriptEngine through a fixture that registers a name-capturing host and a ScriptLibrary,
 * runs script text, and reads back the variable r that the script assigned. The table tests pair
 * each script with its expected error code and value of r. They cover operator conversions,
 * postfix NOT, statements, functions, scopes and library string calls. Other tests cover the
 * recursion limit, fixed table capacities, the error record, statement limits on runaway loops,
 * evaluate, and line I/O through the file library.
 */
#include "formula/ScriptEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "formula/ScriptLibrary.h"

namespace ostrel {
namespace {

// Keeps every assignment the scripts make to names they did not declare.
class CaptureHost : public ScriptHost {
 public:
  // An undeclared name reads back only after a script has set it; otherwise this returns false.
  bool get(std::u16string_view name, Value& out) override {
    auto it = names.find(std::u16string(name));
    if (it == names.end()) return false;
    out = it->second;
    return true;
  }
  // Accepts every assignment, which is how r, q, e and bad reach the test.
  bool set(std::u16string_view name, const Value& value) override {
    names[std::u16string(name)] = value;
    return true;
  }
  // Declines every call.
  bool call(std::u16string_view, std::span<const Value>, Value&) override { return false; }
  std::map<std::u16string, Value> names;
};

class ScriptEngineTest : public ::testing::Test {
 public:
  // CaptureHost supplies names, and the library supplies functions such as substr, eval and atoi
  // used below.
  ScriptEngineTest() {
    engine.registerDefaultHost(&host);
    engine.registerDefaultHost(&library);
  }
  ScriptErrorCode run(std::u16string_view text) {
    // Clears captured names so that a case failing before it assigns r sees nullopt rather than
    // the previous case's r.
    host.names.clear();
    engine.runWide(text);
    return engine.error().code;
  }
  std::optional<Value> r() const {
    auto it = host.names.find(u"r");
    if (it == host.names.end()) return std::nullopt;
    return it->second;
  }
  // Declared before library, which takes the engine by reference, so the engine is constructed
  // first and destroyed last.
  ScriptEngine engine;
  CaptureHost host;
  ScriptLibrary library{engine};
};

using E = ScriptErrorCode;

struct Case {
  std::u16string_view script;
  E error;
  std::optional<Value> r;
};

// Takes member pointers so one free function can serve every TEST_F body through EXPECT_SCRIPTS.
// Each case checks the error code, whether r was set, and its value.
void expectCases(ScriptEngineTest& t, std::initializer_list<Case> cases,
                 ScriptErrorCode (ScriptEngineTest::*run)(std::u16string_view),
                 std::optional<Value> (ScriptEngineTest::*r)() const) {
  for (const auto& c : cases) {
    const std::string label(c.script.begin(), c.script.end());
    EXPECT_EQ((t.*run)(c.script), c.error) << label;
    auto got = (t.*r)();
    ASSERT_EQ(got.has_value(), c.r.has_value()) << label;
    if (c.r) {
      // An empty Value differs from nullopt. For example, "NOT 1" sets r to an empty Value before
      // failing.
      EXPECT_TRUE(*got == *c.r) << label;
    }
  }
}

#define EXPECT_SCRIPTS(...) expectCases(*this, {__VA_ARGS__}, &ScriptEngineTest::run, &ScriptEngineTest::r)

TEST_F(ScriptEngineTest, ExpressionsConvertLikeAutomation) {
  // The left operand fixes the result type. In 2 + 1.5, the sum 3.5 comes out as integer 4, while
  // 1.5 + 2 stays real 3.5. Division of integers gives a real, and AND on integers is bitwise, so
  // 6 AND 3 is 2.
  EXPECT_SCRIPTS(
      {u"r := \"1\" + 2;", E::None, Value::string(u"12")},
      {u"r := 2 + 1.5;", E::None, Value::integer(4)},
      {u"r := 1.5 + 2;", E::None, Value::real(3.5)},
      {u"r := 7 / 2;", E::None, Value::real(3.5)},
      {u"r := 2 + 3 * 4 - 1;", E::None, Value::integer(13)},
      {u"r := 1 / 0;", E::TypeMismatch, std::nullopt},
      {u"r := 3 > 2;", E::None, Value::boolean(true)},
      {u"r := 2 = 2.0;", E::None, Value::boolean(true)},
      {u"r := 1 <> 2;", E::None, Value::boolean(true)},
      {u"r := 1 >< 2;", E::SyntaxError, std::nullopt},
      {u"r := 1 << 2;", E::SyntaxError, std::nullopt},
      {u"r := -3;", E::None, Value::integer(-3)},
      {u"r := +3;", E::None, Value::integer(3)},
      {u"r := 6 AND 3;", E::None, Value::integer(2)},
      {u"r := 1 > 0 and 2 > 1;", E::None, Value::boolean(true)},
      {u"r := 1.5.2;", E::TypeMismatch, std::nullopt},
      {u"r := 2147483648;", E::TypeMismatch, std::nullopt},
      {u"r := 'a\\tb';", E::None, Value::string(u"a\tb")},
      // The not operator is postfix and binds tighter than every binary operator.
      {u"r := 0 NOT ;", E::None, Value::integer(-1)},
      {u"r := 5 > 3 NOT ;", E::None, Value::boolean(true)},
      {u"r := (5 > 3) NOT ;", E::None, Value::boolean(false)},
      {u"r := (5 > 3)!;", E::None, Value::boolean(false)},
      {u"r := NOT 1;", E::KeywordExpected, Value()},
      {u"r := NOT(1);", E::Undefined, std::nullopt},
      {u"r := (1==1);", E::ParensMixup, std::nullopt},
      {u"r := (1 + 2;", E::ParensMixup, std::nullopt},
      {u"var s := 5; r := s.toString();", E::None, Value::string(u"5")},
      {u"var s := '2.5'; r := s.toNumber();", E::None, Value::real(2.5)},
      {u"var s := 2.5; r := s.toInteger();", E::None, Value::integer(2)},
      {u"var s := 5; r := s.toFloat();", E::Undefined, std::nullopt},
      {u"var s := 5; r := s.(1);", E::NameExpected, std::nullopt},
      {u"var s := 5; r := s++;", E::None, Value::integer(6)},
      {u"r := unknown;", E::Undefined, std::nullopt},
      {u"r := g(1,2,3,4,5,6,7,8,9,10,11,12,13);", E::TooManyParameters, std::nullopt},
      {u"r := g(1;", E::ParensMixup, std::nullopt});
}

TEST_F(ScriptEngineTest, Statements) {
  // Statements need no semicolon between them. An integer condition counts as false, as the while
  // (1) loop runs zero times and if (1) takes else. Also, case 2.0 does not match integer 2.
  EXPECT_SCRIPTS(
      {u"r := 1 q := 2", E::None, Value::integer(1)},
      {u"var n := 0; while (1) { n := n + 1; } r := n;", E::None, Value::integer(0)},
      {u"var n := 0; while (1 = 1) { n := n + 1; if (n = 3) { break; } } r := n;", E::None, Value::integer(3)},
      {u"var s := 0; for (var i := 0; i < 4; i++) s := s + i; r := s;", E::None, Value::integer(6)},
      {u"var s := 0; for (var i := 0; i < 9; i += 1) { if (i = 5) break; s += i; } r := s;", E::None,
       Value::integer(10)},
      {u"if (1 = 2) r := 1; else if (2 = 2) r := 2; else r := 3;", E::None, Value::integer(2)},
      {u"if (1 = 1) { r := 1; } else { r := 2; }", E::None, Value::integer(1)},
      {u"if (1) r := 1; else r := 2;", E::None, Value::integer(2)},
      {u"var x := 2; switch (x) { case 1: r := 10; break; case 2: r := 20; break; default: r := 30; }", E::None,
       Value::integer(20)},
      {u"var x := 5; switch (x) { case 1: r := 10; break; default: r := 30; }", E::None, Value::integer(30)},
      {u"var x := 2; switch (x) { case 2.0: r := 1; break; default: r := 2; }", E::None, Value::integer(2)},
      {u"function add(a, b) { return a + b; } r := add(2, 3);", E::None, Value::integer(5)},
      {u"function f(a, b) { return b; } r := f(1);", E::None, Value()},
      {u"function f() { var t := 1; } f(); r := t;", E::Undefined, std::nullopt},
      {u"var a; { var a := 2; r := a; }", E::None, Value::integer(2)},
      {u"var a; var a;", E::DuplicatedEntry, std::nullopt},
      {u"function f() {} function f() {}", E::DuplicatedEntry, std::nullopt},
      {u"{ function f() {} }", E::InvalidScope, std::nullopt},
      {u"return 1;", E::InvalidScope, std::nullopt},
      {u"{ return 1; }", E::UnscopedReturn, std::nullopt},
      {u"break;", E::UnscopedBreak, std::nullopt},
      {u"else;", E::KeywordExpected, std::nullopt},
      {u"foreach;", E::KeywordExpected, std::nullopt},
      {u"var 1;", E::NameExpected, std::nullopt},
      {u"var a := 1", E::SyntaxError, std::nullopt},
      {u"{ r := 1;", E::ParensMixup, Value::integer(1)},
      {u"while 1 = 1;", E::ParensMixup, std::nullopt},
      {u"r := 1; exit(); r := 2;", E::None, Value::integer(1)},
      {u"r := eval('1 + 2');", E::None, Value::integer(3)},
      {u"r := atoi('x');", E::None, Value::integer(0)},
      {u"r := substr('abcdef', 2, 3);", E::None, Value::string(u"cde")},
      {u"r := substr('abc', 5);", E::None, Value::string(u"")},
      {u"r := substr('abc', -2, 2);", E::None, Value::string(u"ab")},
      {u"r := strpos('abc', 'z');", E::None, Value::integer(-1)},
      {u"r := strpos('abc', 'c');", E::None, Value::integer(2)},
      {u"r := strstr('abcabc', 'ca');", E::None, Value::string(u"cabc")},
      {u"r := strlen(12345);", E::None, Value::integer(5)},
      {u"r := strupper('aB1');", E::None, Value::string(u"AB1")},
      {u"r := substr(1, 2);", E::BadArguments, std::nullopt});
}

TEST_F(ScriptEngineTest, RecursionStopsAtTheTwentiethFrame) {
  const std::u16string f = u"function f(n) { if (n = 1) return 1; return f(n - 1) + 1; } ";
  // f(n) nests n calls: 19 frames succeed, and 20 raise StackOverflow.
  EXPECT_EQ(run(f + u"r := f(19);"), E::None);
  EXPECT_TRUE(*r() == Value::integer(19));
  EXPECT_EQ(run(f + u"r := f(20);"), E::StackOverflow);
}

TEST_F(ScriptEngineTest, TablesHaveFixedCapacity) {
  std::u16string vars, functions;
  // Two-letter suffixes xa..xd give 100 distinct names, so the failure comes from capacity and not
  // DuplicatedEntry. The same applies to the 50 functions.
  for (int i = 0; i < 100; ++i) vars += u"var x" + std::u16string(1, u'a' + i / 26) + std::u16string(1, u'a' + i % 26) + u";";
  EXPECT_EQ(run(vars), E::CompilerLimitation);
  for (int i = 0; i < 50; ++i) functions += u"function x" + std::u16string(1, u'a' + i / 26) + std::u16string(1, u'a' + i % 26) + u"() {}";
  EXPECT_EQ(run(functions), E::CompilerLimitation);
  ScriptEngine other;
  // Registering the same object name succeeds 20 times and fails on the 21st.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(other.registerObject("o", &host));
  EXPECT_FALSE(other.registerObject("o", &host));
}

TEST_F(ScriptEngineTest, ErrorRecordNamesLineAndContext) {
  EXPECT_FALSE(engine.runText("var a;\n  r := 1 / 0; // x\nr := 2;"));
  const auto& e = engine.error();
  EXPECT_EQ(e.code, E::TypeMismatch);
  EXPECT_EQ(e.message, "Type mismatch");
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.context, "; // x\nr := 2;");
  EXPECT_EQ(e.sourceLine, "  r := 1 / 0; // x");
  EXPECT_TRUE(engine.runText("r := 1;"));
  EXPECT_EQ(engine.error().code, E::None);
}

TEST_F(ScriptEngineTest, MalformedTextEndsInAnError) {
  // Deep nesting of 20000 parentheses or 5000 ifs ends in StackOverflow instead of exhausting the
  // native stack.
  EXPECT_EQ(run(u"r := " + std::u16string(20000, u'(')), E::StackOverflow);
  std::u16string ifs;
  for (int i = 0; i < 5000; ++i) ifs += u"if (1 = 1) ";
  EXPECT_EQ(run(ifs + u"r := 1;"), E::StackOverflow);
  EXPECT_EQ(run(u"var i := 0; for (; i < 4; i+) 'unterminated"), E::SyntaxError);
  EXPECT_EQ(run(u"while (1 = 1)"), E::SyntaxError);
  // With a limit of 1000 statements, loops that never end stop with Cancelled.
  engine.setStatementLimit(1000);
  EXPECT_EQ(run(u"while (1 = 1) ;"), E::Cancelled);
  EXPECT_EQ(run(u"var i := 0; for (; i < 4; i := i) {}"), E::Cancelled);
  engine.setStatementLimit(0);
}

TEST_F(ScriptEngineTest, EvaluateKeepsVariablesAndReturnsTheResult) {
  ASSERT_TRUE(engine.runText("var k := 40;"));
  Value out;
  // k from the earlier runText is still defined, so variables persist between runs on one engine.
  EXPECT_TRUE(engine.evaluate("return k + 2;", out));
  EXPECT_TRUE(out == Value::integer(42));
}

TEST_F(ScriptEngineTest, FileLibraryWritesAndReadsLines) {
  ScriptFileLibrary files(engine);
  engine.registerDefaultHost(&files);
  // The process id keeps parallel test runs from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("ostrel-script-" + std::to_string(::getpid()) + ".txt");
  const std::string narrow = path.string();
  const std::u16string p(narrow.begin(), narrow.end());
  const std::u16string script = u"var h := fopen('" + p + u"', 'w'); fputs(h, 'one'); fputs(h, '二'); fclose(h);"
                                u"h := fopen('" + p + u"', 'r'); r := fgets(h); q := fgets(h); e := feof(h); fclose(h);"
                                u"bad := fopen('/nonexistent/dir/x', 'r');";
  ASSERT_EQ(run(script), E::None) << engine.error().context;
  EXPECT_TRUE(host.names[u"r"] == Value::string(u"one"));
  EXPECT_TRUE(host.names[u"q"] == Value::string(u"二"));
  EXPECT_TRUE(host.names[u"e"] == Value::boolean(true));
  EXPECT_TRUE(host.names[u"bad"] == Value::integer(-1));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // fputs ends each line with CRLF and writes the non-ASCII character as two bytes of a legacy
  // encoding rather than UTF-8. fgets decodes it back to the same character.
  EXPECT_EQ(bytes, "one\r\n\xB6\xFE\r\n");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ostrel
