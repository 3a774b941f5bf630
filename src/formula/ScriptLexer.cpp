/*
 * Turns formula text into tokens one at a time. lex skips blanks and comments, records where the
 * token starts, and hands the text to lexToken. lexToken chooses a case by the first character:
 * number, quoted string, punctuation or operator, the word operators AND/OR/NOT, and finally
 * identifier or keyword. Any lexical error returns a default Token, whose kind is End. The
 * cursor's line counter only moves in skipBlank, because a string containing a line break is
 * rejected.
 */
#include "formula/ScriptLexer.h"

#include <array>
#include <utility>

namespace ostrel {

namespace {

// Keywords are matched case-sensitively, and only against a whole identifier, so "iffy" stays an
// identifier.
constexpr std::array<std::pair<std::u16string_view, TokenKind>, 13> kKeywords{{
    {u"if", TokenKind::If},
    {u"else", TokenKind::Else},
    {u"function", TokenKind::Function},
    {u"switch", TokenKind::Switch},
    {u"case", TokenKind::Case},
    {u"default", TokenKind::Default},
    {u"while", TokenKind::While},
    {u"for", TokenKind::For},
    {u"break", TokenKind::Break},
    {u"foreach", TokenKind::Foreach},
    {u"var", TokenKind::Var},
    {u"return", TokenKind::Return},
    {u"uses", TokenKind::Uses},
}};

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isIdentifierChar(char16_t c) {
  // The characters $ and % and any code unit above 0x100 count as identifier characters, so a name
  // written in non-Latin script lexes as one identifier.
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'_' || c == u'$' ||
         c == u'%' || c > 0x100;
}

Token make(TokenKind kind, std::u16string_view text) { return Token{kind, std::u16string(text), {}}; }

// at is at most the text size at every call, and substr shortens at the end, so "AND" at the very
// end of the text, with no space after it, does not match.
bool followedBy(std::u16string_view text, std::size_t at, std::u16string_view what) {
  return text.substr(at, what.size()) == what;
}

}  // namespace


namespace {

// Spaces, line breaks and comments before a token.
void skipBlank(std::u16string_view text, LexCursor& cursor) {
  std::size_t& p = cursor.position;
  const std::size_t n = text.size();
  for (;;) {
    while (p < n && (text[p] == u' ' || text[p] == u'\t' || text[p] == u'\r' || text[p] == u'\n')) {
      if (text[p] == u'\n') ++cursor.line;
      ++p;
    }
    // A line comment stops before its newline, so the next pass of the loop counts that line.
    if (p + 1 < n && text[p] == u'/' && text[p + 1] == u'/') {
      while (p < n && text[p] != u'\n') ++p;
      continue;
    }
    if (p + 1 < n && text[p] == u'/' && text[p + 1] == u'*') {
      p += 2;
      while (p < n && !(text[p] == u'*' && p + 1 < n && text[p + 1] == u'/')) {
        if (text[p] == u'\n') ++cursor.line;
        ++p;
      }
      p = p < n ? p + 2 : n;
      continue;
    }
    break;
  }
}

Token lexToken(std::u16string_view text, LexCursor& cursor) {
  std::size_t& p = cursor.position;
  const std::size_t n = text.size();
  if (p >= n) return Token{};

  const std::size_t start = p;
  const char16_t c = text[p];
  const char16_t next = p + 1 < n ? text[p + 1] : 0;

  if (isDigit(c)) {
    bool real = false;
    // A dot is taken only right after a digit, so "3.x" gives the Real "3." followed by the
    // identifier x.
    while (p < n && (isDigit(text[p]) || (text[p] == u'.' && isDigit(text[p - 1])))) {
      if (text[p] == u'.') real = true;
      ++p;
    }
    if (p - start > kMaxTokenText) return Token{};
    return make(real ? TokenKind::Real : TokenKind::Integer, text.substr(start, p - start));
  }

  if (c == u'"' || c == u'\'') {
    Token t{TokenKind::String, {}, {}};
    ++p;
    for (;;) {
      // Either quote character opens a string and only the same character closes it. An end of
      // text or a line break before the closing quote gives End.
      if (p >= n || text[p] == u'\n') return Token{};
      char16_t ch = text[p++];
      if (ch == c) break;
      if (ch == u'\\') {
        if (p >= n) return Token{};
        ch = text[p++];
        if (ch == u'n') ch = u'\n';
        else if (ch == u'r') ch = u'\r';
        else if (ch == u't') ch = u'\t';
      }
      if (t.body.size() >= kMaxStringBody) return Token{};
      t.body.push_back(ch);
    }
    // A string token's text holds only its opening quote; the decoded characters are in body.
    t.text = std::u16string(1, c);
    return t;
  }

  switch (c) {
    case u'!':
    case u'<':
    case u'>': {
      // !, < or > followed by any of <, = or > forms a two-character Comparison, such as "<>" or
      // ">=". A lone ! is Not.
      if (next == u'<' || next == u'=' || next == u'>') {
        p += 2;
        return make(TokenKind::Comparison, text.substr(start, 2));
      }
      ++p;
      return make(c == u'!' ? TokenKind::Not : TokenKind::Comparison, text.substr(start, 1));
    }
    case u'=': ++p; return make(TokenKind::Comparison, u"=");
    case u':':
      if (next == u'=') {
        p += 2;
        return make(TokenKind::Assign, u":=");
      }
      ++p;
      return make(TokenKind::Colon, u":");
    case u'+':
    case u'-': {
      const bool plus = c == u'+';
      if (next == c) {
        p += 2;
        return make(plus ? TokenKind::Increment : TokenKind::Decrement, text.substr(start, 2));
      }
      if (next == u'=') {
        p += 2;
        return make(plus ? TokenKind::PlusAssign : TokenKind::MinusAssign, text.substr(start, 2));
      }
      ++p;
      return make(plus ? TokenKind::Plus : TokenKind::Minus, text.substr(start, 1));
    }
    case u'&':
    case u'|': {
      // "&" and "&&" both give And, and the token text keeps one or two characters.
      p += next == c ? 2 : 1;
      return make(c == u'&' ? TokenKind::And : TokenKind::Or, text.substr(start, p - start));
    }
    case u'~': ++p; return make(TokenKind::Xor, u"~");
    case u'*': ++p; return make(TokenKind::Star, u"*");
    case u'/': ++p; return make(TokenKind::Slash, u"/");
    case u'(': ++p; return make(TokenKind::LeftParen, u"(");
    case u')': ++p; return make(TokenKind::RightParen, u")");
    case u'{': ++p; return make(TokenKind::LeftBrace, u"{");
    case u'}': ++p; return make(TokenKind::RightBrace, u"}");
    case u',': ++p; return make(TokenKind::Comma, u",");
    case u'.': ++p; return make(TokenKind::Dot, u".");
    case u';': ++p; return make(TokenKind::Semicolon, u";");
    default: break;
  }

  // Word operators need the following space, which is left for the next token.
  if ((c == u'A' && followedBy(text, p + 1, u"ND ")) || (c == u'a' && followedBy(text, p + 1, u"nd "))) {
    p += 3;
    return make(TokenKind::And, text.substr(start, 3));
  }
  // The space is required, so "ORDER" and "Or" remain identifiers.
  if ((c == u'O' && followedBy(text, p + 1, u"R ")) || (c == u'o' && followedBy(text, p + 1, u"r "))) {
    p += 2;
    return make(TokenKind::Or, text.substr(start, 2));
  }
  if ((c == u'N' && followedBy(text, p + 1, u"OT ")) || (c == u'n' && followedBy(text, p + 1, u"ot "))) {
    p += 3;
    return make(TokenKind::Not, text.substr(start, 3));
  }

  // Any other character that cannot start a name becomes a one-character OtherCharacter, so lexing
  // always advances.
  if (!isIdentifierChar(c)) {
    ++p;
    return make(TokenKind::OtherCharacter, text.substr(start, 1));
  }
  while (p < n && isIdentifierChar(text[p])) ++p;
  if (p - start > kMaxTokenText) return Token{};
  const std::u16string_view word = text.substr(start, p - start);
  for (const auto& [keyword, kind] : kKeywords)
    if (word == keyword) return make(kind, word);
  return make(TokenKind::Identifier, word);
}

}  // namespace

Token lex(std::u16string_view text, LexCursor& cursor) {
  skipBlank(text, cursor);
  // Taken after the blanks, so position and line point at the token's first character, even when
  // the token comes back as End because of an error.
  const LexCursor start = cursor;
  Token t = lexToken(text, cursor);
  t.position = start.position;
  t.line = start.line;
  return t;
}

// The cursor is a copy, so the caller's cursor does not move.
Token peek(std::u16string_view text, LexCursor cursor) { return lex(text, cursor); }

}  // namespace ostrel
