#include "formula/FormulaWarnings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formula/FormulaSetSource.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using Kind = FormulaWarningKind;

FormulaDefinition withText(std::u16string text) {
  FormulaDefinition d;
  d.text = std::move(text);
  d.parameters = {{u"M1", u"0", u"20", u"6"}, {u"N", u"1", u"100", u"10"}};
  return d;
}

struct Expected {
  std::size_t line;
  Kind kind;
  std::u16string subject;
  char16_t op;
};

TEST(FormulaWarningsTest, NamesEachPitfallAtItsStatement) {
  const struct {
    const char16_t* text;
    std::vector<Expected> expected;
  } cases[] = {
      // A misspelt function and one the language does not have are passed through.
      {u"X:WMA(C,10);", {{1, Kind::UnknownFunction, u"WMA", 0}}},
      {u"A:=MA(C,5);B:LONGCROSS(A,C,3);", {{2, Kind::UnknownFunction, u"LONGCROSS", 0}}},
      // Built-ins, data names called as functions, drawing and pseudo-functions are known.
      {u"X:MA(C,5)+CLOSE()-PERIOD();STICKLINE(C>O,C,O,2,0);Y:=STICKLINE(C>O,C,O,2,0);"
       u"D:=DRAWLINE(C>O,H,C<O,L,0);DRAWTEXT(C>O,L,'a');DRAWBAND(C,RGB(255,0,0),O,RGB(0,0,255));Z:Excute(C);",
       {}},
      // An integer left of + or - turns a real scalar on its right into an integer.
      {u"U:(1+M1/100)*MA(C,N);", {{1, Kind::IntegerLeftOfReal, u"1", u'+'}}},
      {u"U:(100-M1)/100;", {{1, Kind::IntegerLeftOfReal, u"100", u'-'}}},
      {u"U:1+2.5;V:1+CAPITAL;", {{1, Kind::IntegerLeftOfReal, u"1", u'+'}, {2, Kind::IntegerLeftOfReal, u"1", u'+'}}},
      {u"U:(1+2)-0.5;", {{1, Kind::IntegerLeftOfReal, u"", u'-'}}},
      {u"X:=M1/100;U:1+X;", {{2, Kind::IntegerLeftOfReal, u"1", u'+'}}},
      // A real first, integers only, or a series on either side compute as written.
      {u"U:(1.0+M1/100)*MA(C,N);V:M1/100+1;W:100-C;Y:1+2;Z:2*C-1;R:N/2+1;", {}},
      // A comparison of two scalars is -1 when true.
      {u"U:(CAPITAL>0)*C;", {{1, Kind::ComparisonAsNumber, u"", u'*'}}},
      {u"U:-(PERIOD=5);", {{1, Kind::ComparisonAsNumber, u"", u'-'}}},
      {u"U:IF(C>O,1,0)+(C>O);V:COUNT(C>O,N)/N;", {}},
      // A broken text ends the check of its line and nothing more.
      {u"U:((((1+;V:1+2.5;", {{2, Kind::IntegerLeftOfReal, u"1", u'+'}}},
  };
  for (const auto& c : cases) {
    const auto warnings = formulaWarnings(withText(c.text));
    const std::string text = utf16ToUtf8(c.text);
    ASSERT_EQ(warnings.size(), c.expected.size()) << text;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_EQ(warnings[i].line, c.expected[i].line) << text;
      EXPECT_EQ(warnings[i].kind, c.expected[i].kind) << text;
      EXPECT_EQ(warnings[i].subject, c.expected[i].subject) << text;
      EXPECT_EQ(warnings[i].op, c.expected[i].op) << text;
    }
  }
}

TEST(FormulaWarningsTest, DescriptionsNameTheCallAndTheOperator) {
  EXPECT_EQ(describeWarning({1, Kind::UnknownFunction, u"WMA", 0}),
            "WMA is not a known function: the call passes its first argument through");
  EXPECT_EQ(describeWarning({1, Kind::IntegerLeftOfReal, u"1", u'+'}),
            "the integer 1 left of + turns the real on its right into an integer (write 1.0 or put the real first)");
}

TEST(FormulaWarningsTest, TheDefaultSetHasNoPitfall) {
  std::string error;
  const auto set = loadFormulaSet(OSTREL_SOURCE_DIR "/data/formulas", &error);
  ASSERT_TRUE(set) << error;
  std::size_t formulas = 0;
  for (const auto& group : set->groups) {
    for (const auto& definition : group.formulas) {
      ++formulas;
      for (const auto& w : formulaWarnings(definition))
        ADD_FAILURE() << utf16ToUtf8(definition.name) << " line " << w.line << ": " << describeWarning(w);
    }
  }
  EXPECT_GT(formulas, 60u);
}

}  // namespace
}  // namespace ostrel
