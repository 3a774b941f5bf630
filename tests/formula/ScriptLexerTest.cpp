/*
 * Checks the script lexer by running a LexCursor through lex() until an End token, then comparing
 * the token kinds, string bodies and line numbers it reports. Each call to the tokens() and
 * kinds() helpers makes a fresh cursor, so every text is lexed from its start. CountsLines instead
 * calls lex() step by step on one cursor to read each token's line. The cases cover operator
 * spellings, keywords, comments, numbers, strings, and the length limits past which the first
 * token returned is already End.
 */
#include "formula/ScriptLexer.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel {
namespace {

std::vector<Token> tokens(std::u16string_view text) {
  std::vector<Token> out;
  LexCursor c;
  // The End token is never stored, so an input rejected at its first token yields an empty vector;
  // the overlong and broken cases below rely on that to detect failure.
  for (Token t = lex(text, c); t.kind != TokenKind::End; t = lex(text, c)) out.push_back(t);
  return out;
}

std::vector<TokenKind> kinds(std::u16string_view text) {
  std::vector<TokenKind> out;
  for (const auto& t : tokens(text)) out.push_back(t.kind);
  return out;
}

using K = TokenKind;

// Word operators are recognised in either case, but AND directly before a parenthesis stays an
// Identifier, like a function name. Keywords match only in lower case, so If is an Identifier.
// "==" lexes as two Comparison tokens and "1.5.2" as a single Real.
TEST(ScriptLexerTest, KindsOfOperatorsAndWords) {
  struct Case {
    std::u16string_view text;
    std::vector<TokenKind> want;
  };
  const Case cases[] = {
      {u"A AND B", {K::Identifier, K::And, K::Identifier}},
      {u"A and B", {K::Identifier, K::And, K::Identifier}},
      {u"AND(1)", {K::Identifier, K::LeftParen, K::Integer, K::RightParen}},
      {u"ANDY ", {K::Identifier}},
      {u"A OR B", {K::Identifier, K::Or, K::Identifier}},
      {u"A || B | C && D & E ~ F", {K::Identifier, K::Or, K::Identifier, K::Or, K::Identifier, K::And,
                                    K::Identifier, K::And, K::Identifier, K::Xor, K::Identifier}},
      {u"NOT(C)", {K::Identifier, K::LeftParen, K::Identifier, K::RightParen}},
      {u"C NOT ", {K::Identifier, K::Not}},
      {u"!C", {K::Not, K::Identifier}},
      {u"A==B", {K::Identifier, K::Comparison, K::Comparison, K::Identifier}},
      {u"a<=b!=c<>d", {K::Identifier, K::Comparison, K::Identifier, K::Comparison, K::Identifier,
                       K::Comparison, K::Identifier}},
      {u"x:=1:y", {K::Identifier, K::Assign, K::Integer, K::Colon, K::Identifier}},
      {u"i++ j-- k+=1 l-=2", {K::Identifier, K::Increment, K::Identifier, K::Decrement, K::Identifier,
                              K::PlusAssign, K::Integer, K::Identifier, K::MinusAssign, K::Integer}},
      {u"1.5.2", {K::Real}},
      {u"12 3.", {K::Integer, K::Real}},
      {u"if else function switch case default while for break foreach var return uses",
       {K::If, K::Else, K::Function, K::Switch, K::Case, K::Default, K::While, K::For, K::Break, K::Foreach,
        K::Var, K::Return, K::Uses}},
      {u"If", {K::Identifier}},
      {u"a // rest\n/* x\ny */ b", {K::Identifier, K::Identifier}},
      {u"均线_1 $x %y", {K::Identifier, K::Identifier, K::Identifier}},
      {u"#@", {K::OtherCharacter, K::OtherCharacter}},
      {u"'a''b'", {K::String, K::String}},
  };
  // Each char16_t is narrowed to char only for the failure message; the check itself compares the
  // kind vectors.
  for (const auto& c : cases) EXPECT_EQ(kinds(c.text), c.want) << std::string(c.text.begin(), c.text.end());
}

TEST(ScriptLexerTest, StringsDecodeEscapes) {
  auto t = tokens(uR"("a\tb\"c\\\n")");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].body, u"a\tb\"c\\\n");
}

TEST(ScriptLexerTest, OverlongTokensAndBrokenStringsEndTheStream) {
  // An identifier of 63 characters is accepted and one of 64 stops the stream before any token, as
  // does a 64-digit number. A string of 299 characters between quotes is kept and one of 300 is
  // not. An unclosed string or a newline inside one also ends the stream.
  const std::u16string name63(63, u'x'), name64(64, u'x');
  EXPECT_EQ(kinds(name63 + u" y"), (std::vector<TokenKind>{K::Identifier, K::Identifier}));
  EXPECT_TRUE(kinds(name64 + u" y").empty());
  EXPECT_TRUE(kinds(std::u16string(64, u'7')).empty());
  EXPECT_EQ(kinds(u"'" + std::u16string(299, u's') + u"'").size(), 1u);
  EXPECT_TRUE(kinds(u"'" + std::u16string(300, u's') + u"'").empty());
  EXPECT_TRUE(kinds(u"'open").empty());
  EXPECT_TRUE(kinds(u"'line\nbreak'").empty());
}

TEST(ScriptLexerTest, CountsLines) {
  LexCursor c;
  std::u16string_view text = u"a\n\nb /* \n */ c";
  lex(text, c);
  EXPECT_EQ(lex(text, c).line, 3);
  EXPECT_EQ(lex(text, c).line, 4);
}

}  // namespace
}  // namespace ostrel
