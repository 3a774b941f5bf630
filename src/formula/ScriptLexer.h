#pragma once
// Tokens of the script language, which formula statements use unchanged. The lexer never
// fails: every lexical error (unterminated string, over-long name, number or string)
// yields the end token and the parser reports what it expected instead.
#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

enum class TokenKind {
  End,
  Reserved,
  Identifier,
  Comparison,
  Comma,
  Dot,
  Colon,
  Semicolon,
  OtherCharacter,
  LeftParen,
  RightParen,
  LeftBrace,
  RightBrace,
  Integer,
  Real,
  String,
  Assign,
  Not,
  Plus,
  Minus,
  PlusAssign,
  MinusAssign,
  Slash,
  Star,
  Or,
  And,
  Xor,
  Increment,
  Decrement,
  If,
  Else,
  Function,
  Switch,
  Case,
  Default,
  While,
  For,
  Break,
  Foreach,
  Var,
  Return,
  Uses,
};

inline constexpr std::size_t kMaxTokenText = 63;    // identifiers and numbers
inline constexpr std::size_t kMaxStringBody = 299;  // decoded string characters

struct Token {
  TokenKind kind = TokenKind::End;
  std::u16string text;  // identifier, number or operator text
  std::u16string body;  // decoded string literal
  std::size_t position = 0;  // where the token starts in the text
  int line = 1;
};

// A position in the text plus the line counter (from 1) for error reports.
struct LexCursor {
  std::size_t position = 0;
  int line = 1;
};

// Reads the next token at the cursor and advances past it.
Token lex(std::u16string_view text, LexCursor& cursor);
// The same without advancing.
Token peek(std::u16string_view text, LexCursor cursor);

}  // namespace ostrel
