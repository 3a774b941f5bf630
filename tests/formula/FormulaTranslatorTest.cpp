/*
 * Checks how FormulaTranslator::parseFormula splits formula text into FormulaLine records, one per
 * semicolon-separated statement, each with a name, a hidden flag, a kind, a rewritten script line
 * and trailing attributes. The table test parses single statements and compares every field. The
 * second test checks that brace comments change nothing and which inputs make parsing fail.
 */
#include "formula/FormulaTranslator.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Copies each UTF-16 unit into one char, so ASCII statements print readably in failure messages.
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

TEST(FormulaTranslatorTest, TranslatesStatementsIntoScriptLines) {
  struct Case {
    std::u16string_view statement, name;
    int hidden;
    std::u16string_view kind, script;
    std::vector<std::u16string> attributes;
  };
  // The cases show the rules. A ":=" name gives a hidden Excute line unless the right side is
  // already STICKLINE. A ":" or missing name gives a visible DRAWBASELINE line unless the
  // statement is a drawing call. Text after the first comma becomes attributes. Whitespace before
  // the name stays part of the name.
  const Case cases[] = {
      {u"VAR1:=(C+O)/2;", u"VAR1", 1, u"Excute", u"VAR1:=Excute((C+O)/2);", {}},
      {u"MA5:MA(C,5),COLORRED;", u"MA5", 0, u"DRAWBASELINE", u"MA5:=DRAWBASELINE(MA(C,5));", {u"COLORRED"}},
      {u"X:C,LINETHICK2;", u"X", 0, u"DRAWBASELINE", u"X:=DRAWBASELINE(C);", {u"LINETHICK2"}},
      {u"STICKLINE(C>O,C,O,4,0),COLORRED;", u"", 0, u"STICKLINE", u"STICKLINE(C>O,C,O,4,0);", {u"COLORRED"}},
      {u"C>O;", u"", 0, u"DRAWBASELINE", u"DRAWBASELINE(C>O);", {}},
      {u"A:;", u"A", 0, u"DRAWBASELINE", u"A:=DRAWBASELINE();", {}},
      {u"  M:MA(C,5) , COLORRED , LINETHICK2 ;", u"M", 0, u"DRAWBASELINE", u"M:=DRAWBASELINE(MA(C,5) );",
       {u"COLORRED", u"LINETHICK2"}},
      {u"V:=MA(C,5);", u"V", 1, u"Excute", u"V:=Excute(MA(C,5));", {}},
      {u"W:=IF(C>O,1,0);", u"W", 1, u"Excute", u"W:=Excute(IF(C>O,1,0));", {}},
      {u"S:=STICKLINE(C>O,C,O,2,0);", u"S", 1, u"STICKLINE", u"S:=STICKLINE(C>O,C,O,2,0);", {}},
      {u"DRAWTEXT(C>O,H,'up') ,COLORRED;", u"", 0, u"DRAWTEXT", u"DRAWTEXT(C>O,H,'up');", {u"COLORRED"}},
      {u"\r\nD:C;", u"\r\nD", 0, u"DRAWBASELINE", u"\r\nD:=DRAWBASELINE(C);", {}},
  };
  FormulaTranslator t;
  for (const auto& c : cases) {
    std::vector<FormulaLine> lines;
    ASSERT_TRUE(t.parseFormula(c.statement, lines)) << narrow(c.statement);
    ASSERT_EQ(lines.size(), 1u) << narrow(c.statement);
    const FormulaLine& l = lines[0];
    EXPECT_EQ(l.name, c.name) << narrow(c.statement);
    EXPECT_EQ(l.hidden, c.hidden) << narrow(c.statement);
    EXPECT_EQ(l.kind, c.kind) << narrow(c.statement);
    EXPECT_EQ(narrow(l.script), narrow(c.script)) << narrow(c.statement);
    EXPECT_EQ(l.attributes, c.attributes) << narrow(c.statement);
  }
}

TEST(FormulaTranslatorTest, SplitsStatementsAndDropsBraceComments) {
  FormulaTranslator t;
  std::vector<FormulaLine> plain, commented;
  const std::u16string_view macd = u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,M);MACD:(DIF-DEA)*2,COLORSTICK";
  ASSERT_TRUE(t.parseFormula(macd, plain));
  // The comment runs from the first brace to the first closing brace, and the inner opening brace
  // does not nest. The trailing CRLF adds no statement, so both texts give the same three scripts,
  // even though the last statement has no semicolon.
  ASSERT_TRUE(t.parseFormula(u"{MACD {see below}" + std::u16string(macd) + u"\r\n", commented));
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(commented.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(plain[i].script, commented[i].script);
  EXPECT_EQ(plain[2].script, u"MACD:=DRAWBASELINE((DIF-DEA)*2);");
  EXPECT_EQ(plain[2].attributes, std::vector<std::u16string>{u"COLORSTICK"});

  std::vector<FormulaLine> none;
  // Empty text, an unclosed comment and whitespace alone each yield no statement, so the call
  // returns false and appends nothing.
  EXPECT_FALSE(t.parseFormula(u"", none));
  EXPECT_FALSE(t.parseFormula(u"{only a comment", none));
  EXPECT_FALSE(t.parseFormula(u" \r\n", none));
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace ostrel
