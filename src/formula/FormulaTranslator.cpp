/*
 * Turns a formula text into one FormulaLine per statement: brace comments are removed, the text is
 * cut after each ";", and translate rewrites each statement as a script call. A named statement
 * becomes an assignment, with ":" turned into ":=". Its expression is wrapped in Excute on a
 * hidden line and in DRAWBASELINE otherwise, while a listed drawing call keeps its own call. What
 * follows the expression, split at commas, becomes the line's attributes.
 */
#include "formula/FormulaTranslator.h"

#include <algorithm>

namespace ostrel {

namespace {

constexpr std::u16string_view kHiddenWrapper = u"Excute";
constexpr std::u16string_view kDrawnWrapper = u"DRAWBASELINE";
constexpr auto npos = std::u16string::npos;

// Only U+0020 is trimmed: line breaks stay part of names.
std::u16string trimSpaces(std::u16string_view s) {
  const std::size_t b = s.find_first_not_of(u' ');
  if (b == npos) return {};
  const std::size_t e = s.find_last_not_of(u' ');
  return std::u16string(s.substr(b, e - b + 1));
}

// Drops every "{...}" span; an unclosed "{" drops the rest.
std::u16string withoutBraceComments(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'{') {
      out.push_back(text[i]);
      continue;
    }
    const std::size_t close = text.find(u'}', i + 1);
    if (close == npos) break;
    i = close;
  }
  return out;
}

bool isBlank(std::u16string_view s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

// Statements run up to and including ";". A blank tail after the last ";" is no
// statement (texts commonly end with a line break).
std::vector<std::u16string> splitStatements(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t semicolon = text.find(u';', start);
    if (semicolon == npos) {
      // The last statement gets a ";" added, and its text is kept as it is, so "A:1;B:2\n" gives
      // "A:1;" and "B:2\n;".
      if (!isBlank(text.substr(start))) out.emplace_back(std::u16string(text.substr(start)) + u";");
      break;
    }
    out.emplace_back(text.substr(start, semicolon - start + 1));
    start = semicolon + 1;
  }
  return out;
}

}  // namespace

FormulaTranslator::FormulaTranslator()
    : drawingNames_{u"PLOYLINE", u"DRAWLINE", u"DRAWKLINE", u"STICKLINE",
                    u"DRAWICON", u"DRAWTEXT", u"DRAWBAND", u"DRAWBASELINE"} {}

bool FormulaTranslator::hasStatement(std::u16string_view text) {
  return !splitStatements(withoutBraceComments(text)).empty();
}

bool FormulaTranslator::parseFormula(std::u16string_view text, std::vector<FormulaLine>& lines) const {
  const std::vector<std::u16string> statements = splitStatements(withoutBraceComments(text));
  // Lines are appended to whatever lines already holds; a text without statements adds nothing.
  if (statements.empty()) return false;
  for (const auto& s : statements) lines.push_back(translate(s));
  return true;
}

FormulaLine FormulaTranslator::translate(std::u16string s) const {
  FormulaLine line;
  s = trimSpaces(s);
  const std::size_t colon = s.find(u':');
  if (colon != npos) {
    line.name = s.substr(0, colon);
    // A name followed by ":=" marks a hidden line; a bare ":" marks a drawn one.
    if (colon + 1 < s.size() && s[colon + 1] == u'=') {
      line.hidden = 1;
    } else {
      s.insert(colon + 1, 1, u'=');  // A:X is run as A:=X
    }
  }
  const std::u16string_view wrapper = line.hidden ? kHiddenWrapper : kDrawnWrapper;
  line.kind = wrapper;
  const std::size_t assign = s.find(u":=");
  const std::u16string prefix = assign == npos ? std::u16string() : s.substr(0, assign + 2);
  const std::size_t exprStart = assign == npos ? 0 : assign + 2;
  const std::size_t paren = s.find(u'(', assign == npos ? 0 : assign + 1);
  const std::size_t comma = s.find(u',');
  const std::size_t lastSemicolon = std::min(s.rfind(u';'), s.size());
  auto wrapped = [&](std::size_t end) {
    return prefix + std::u16string(wrapper) + u"(" + s.substr(exprStart, end - exprStart) + u");";
  };

  // Example: "MA5:MA(CLOSE,5),COLORRED;" becomes "MA5:=MA(CLOSE,5),COLORRED;". Its first comma
  // lies after "(", so the third branch takes "MA", ends the expression at the comma after the
  // last ")", and gives "MA5:=DRAWBASELINE(MA(CLOSE,5));".
  std::size_t end;
  // With no call after the assignment, the expression ends at the first comma or ";": "X:=C>O;"
  // gives "X:=Excute(C>O);".
  if (paren == npos || paren == 0) {
    end = comma != npos ? comma : std::min(s.find(u';'), s.size());
    line.script = wrapped(end);
  } else if (comma == npos || comma < paren) {
    end = comma != npos ? comma : lastSemicolon;
    line.script = wrapped(end);
  } else {
    const std::u16string function = trimSpaces(std::u16string_view(s).substr(exprStart, paren - exprStart));
    const std::size_t lastClose = s.rfind(u')');
    const std::size_t afterClose = s.find(u',', lastClose == npos ? paren : lastClose);
    end = afterClose != npos ? afterClose : lastSemicolon;
    // A drawing call keeps the whole statement up to end, prefix included:
    // "STICKLINE(C>O,C,O,1,0),COLORRED;" gives "STICKLINE(C>O,C,O,1,0);" with kind STICKLINE.
    if (std::find(drawingNames_.begin(), drawingNames_.end(), function) != drawingNames_.end()) {
      line.kind = function;
      // The statement stays as written with its closing parenthesis turned into ");".
      std::u16string call = s.substr(0, end);
      while (!call.empty() && call.back() == u' ') call.pop_back();
      if (!call.empty()) call.pop_back();
      line.script = call + u");";
    } else {
      line.script = wrapped(end);
    }
  }

  std::u16string piece;
  auto flush = [&] {
    std::u16string t = trimSpaces(piece);
    if (!t.empty()) line.attributes.push_back(std::move(t));
    piece.clear();
  };
  // Attributes are the pieces after end, split at "," and ";"; in the MA5 example, the only
  // attribute is "COLORRED".
  for (std::size_t i = end; i < s.size(); ++i) {
    if (s[i] == u',' || s[i] == u';') flush();
    else piece.push_back(s[i]);
  }
  flush();
  return line;
}

}  // namespace ostrel
