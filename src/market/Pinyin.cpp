/*
 * Builds pinyin-initial search keys from GBK text and expands the alternative groups in such keys.
 * The text is decoded to UTF-16 and each character becomes a piece through pieceOf. keeps filters
 * the pieces, and initialsOf joins them up to a character limit before stripping blanks.
 * pinyinLetters looks a Han character up first in the sorted polyphone table and otherwise in the
 * main table, which has one letter per character. expandPinyinPattern parses a pattern into groups
 * of alternatives with parsePattern and then enumerates every combination.
 */
#include "market/Pinyin.h"

#include <algorithm>

#include "market/PinyinTables.h"
#include "platform/TextCodec.h"

namespace ostrel {

namespace {

constexpr char16_t kFullWidthA = 0xFF21, kFullWidthZ = 0xFF3A;
constexpr char16_t kFullWidthZero = 0xFF10, kFullWidthNine = 0xFF19;
constexpr char16_t kParenthesisedOne = 0x2474, kParenthesisedTwenty = 0x2487;  // ⑴ .. ⒇

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// A piece is kept only when it starts with one of these; the pattern characters and the
// blank are kept so that they count toward the character limit.
bool keeps(std::string_view piece) {
  if (piece.empty()) return false;
  const char c = piece.front();
  return isAsciiDigit(c) || isAsciiUpper(c) || c == '(' || c == '|' || c == ')' || c == ' ';
}

std::string pieceOf(char16_t c) {
  if (c >= kFullWidthA && c <= kFullWidthZ) return std::string(1, static_cast<char>('A' + (c - kFullWidthA)));
  if (c >= kFullWidthZero && c <= kFullWidthNine) return std::string(1, static_cast<char>('0' + (c - kFullWidthZero)));
  // ⑴ gives "1" and ⒇ gives "20". These are the only plain pieces longer than one character.
  if (c >= kParenthesisedOne && c <= kParenthesisedTwenty) return std::to_string(c - kParenthesisedOne + 1);
  if (c >= pinyin::kFirstHan && c <= pinyin::kLastHan) {
    const std::string_view letters = pinyinLetters(c);
    // A character with one initial returns that letter directly. With several, for example "DZ",
    // the group "(D|Z)" is built.
    if (letters.size() == 1) return std::string(letters);
    std::string group = "(";
    for (std::size_t i = 0; i < letters.size(); ++i) {
      if (i > 0) group += '|';
      group += letters[i];
    }
    return group + ")";
  }
  // Any other character stands for itself; only ASCII can pass the keep test.
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  return {};
}

std::string initialsOf(std::u16string_view text, std::size_t characterLimit) {
  if (text.size() > kMaxPinyinTextLength) return {};
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string piece = pieceOf(text[i]);
    if (!keeps(piece)) continue;
    result += piece;
    // The limit counts input positions, not kept pieces. Dropped characters still advance the
    // count, but the loop only ends after a character that produced a kept piece.
    if (i + 1 >= characterLimit) break;
  }
  std::erase(result, ' ');
  return result;
}

using Alternatives = std::vector<std::string>;

std::vector<Alternatives> parsePattern(std::string_view pattern) {
  std::vector<Alternatives> groups;
  std::string literal;
  auto flushLiteral = [&] {
    if (!literal.empty()) groups.push_back({std::move(literal)});
    literal.clear();
  };
  Alternatives group;
  bool inGroup = false;
  for (const char c : pattern) {
    if (!inGroup) {
      if (c == '(') {
        flushLiteral();
        // A group starts with one empty alternative, so "(" followed directly by ")" gives a group
        // whose only choice is the empty string.
        group.assign(1, std::string());
        inGroup = true;
      } else if (c != ')' && c != '|') {
        literal += c;
      }
    } else if (c == '|') {
      group.emplace_back();
    } else if (c == ')') {
      groups.push_back(std::move(group));
      group.clear();
      inGroup = false;
    } else if (c != '(') {
      group.back() += c;
    }
  }
  // An unclosed group is kept as it stands. No literal is pending here, because the literal was
  // flushed at the "(" and nothing has been added to it since.
  if (inGroup) groups.push_back(std::move(group));
  flushLiteral();
  return groups;
}

}  // namespace

std::string pinyinInitials(const std::string& gbkText) { return pinyinInitialsUpTo(gbkText, kWholeTextLimit); }

std::string pinyinInitialsUpTo(const std::string& gbkText, std::size_t characterLimit) {
  return initialsOf(gbkToUtf16(gbkText), characterLimit);
}

std::string_view pinyinLetters(char16_t character) {
  if (character < pinyin::kFirstHan || character > pinyin::kLastHan) return {};
  const auto polyphones = pinyin::polyphoneEntries();
  const auto found = std::lower_bound(
      polyphones.begin(), polyphones.end(), character,
      [](const pinyin::PolyphoneEntry& entry, char16_t c) { return entry.codePoint < c; });
  // lower_bound finds entries only if polyphoneEntries is sorted by codePoint.
  if (found != polyphones.end() && found->codePoint == character) return found->letters;
  // Without a polyphone entry, the main table holds exactly one letter per code point, indexed by
  // the offset from kFirstHan.
  return pinyin::mainLetters().substr(character - pinyin::kFirstHan, 1);
}

std::vector<std::string> expandPinyinPattern(std::string_view pattern, std::size_t maxResults) {
  const std::vector<Alternatives> groups = parsePattern(pattern);
  std::vector<std::string> results;
  // Example: "Z(Y|L)H" parses to {"Z"}, {"Y","L"}, {"H"} and gives "ZYH", then "ZLH".
  if (maxResults == 0) return results;

  // An odometer over the groups: the last group turns fastest.
  std::vector<std::size_t> choice(groups.size(), 0);
  while (results.size() < maxResults) {
    std::string text;
    for (std::size_t g = 0; g < groups.size(); ++g) text += groups[g][choice[g]];
    results.push_back(std::move(text));

    std::size_t g = groups.size();
    while (g > 0) {
      --g;
      // When a group wraps, it resets and carries into the group before it. When the first group
      // wraps, every combination has been produced.
      if (++choice[g] < groups[g].size()) break;
      choice[g] = 0;
      if (g == 0) return results;
    }
    // With no groups, the only result is the empty string. Without this break, the loop would keep
    // pushing empty strings up to maxResults.
    if (groups.empty()) break;
  }
  return results;
}

}  // namespace ostrel
