/*
 * Checks the pinyin helpers on GBK text. Text is reduced to upper-case initials, with each
 * polyphonic character written as an "(A|B)" group. Such patterns expand into every plain key up
 * to a cap. Per-character letters come from compiled tables that must agree with the committed
 * text data. The last test ties this to the search initials a stock takes from its code-list name.
 */
#include "market/Pinyin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "market/Records.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// The pinyin functions take GBK bytes, so each UTF-8 literal is converted first.
std::string gbk(std::string_view utf8) { return utf8ToGbk(utf8); }

// Only these produce output: Han characters, upper-case ASCII letters and digits, their full-width
// forms, parenthesised numbers and ASCII parentheses. Blanks, punctuation, lower case and Greek
// are dropped.
TEST(Pinyin, InitialsOfTexts) {
  struct Case {
    const char* utf8;
    const char* initials;
  };
  const Case cases[] = {
      {"中国银行", "ZGYH"},
      {"股票", "GP"},
      {"乐", "(Y|L)"},
      {"丁", "(D|Z)"},
      {"快乐购", "K(Y|L)G"},
      {"ＡＢ１２", "AB12"},   // full-width letters and digits
      {"⑴⑽⒇", "11020"},       // parenthesised numbers
      {" ST 中国 ", "STZG"},   // blanks removed
      {"*ST金泰", "STJT"},     // punctuation dropped
      {"abc中", "Z"},          // lower-case ASCII is not a key character
      {"（中）", "Z"},         // full-width parentheses are not pattern characters
      {"A(B)", "A(B)"},        // ASCII ones are
      {"Ωαβ中", "Z"},          // Greek, upper or lower, is dropped
      {"ｂ中", "Z"},           // full-width lower case is dropped
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pinyinInitials(gbk(c.utf8)), c.initials) << c.utf8;
}

// A 0xFF byte decodes to nothing and is skipped. A lone lead byte at the end is dropped rather
// than read past.
TEST(Pinyin, UndecodableBytesAreDropped) {
  EXPECT_EQ(pinyinInitials(gbk("中") + "\xFF" + gbk("国")), "ZG");
  EXPECT_EQ(pinyinInitials(gbk("中国") + "\xB9"), "ZG");  // truncated double-byte character
}

// The limit counts kept characters and blanks, not dropped ones. In "中国 银行" the blank is the third
// of four, so only ZGY results, while the lower-case "a" and the leading "*" do not use up the
// limit.
TEST(Pinyin, CharacterLimitStopsAfterTheNthKeptCharacter) {
  struct Case {
    const char* utf8;
    std::size_t limit;
    const char* initials;
  };
  const Case cases[] = {
      {"中国银行业", 4, "ZGYH"},
      {"中国银a行业", 4, "ZGYH"},  // the dropped 4th character does not end it
      {"中国 银行", 4, "ZGY"},     // a blank counts, then is removed
      {"*中国", 1, "Z"},
      {"乐视网络", 2, "(Y|L)S"},
      {"中国", 10, "ZG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pinyinInitialsUpTo(gbk(c.utf8), c.limit), c.initials) << c.utf8 << " limit " << c.limit;
  }
}

// 255 characters is the longest text handled; one more and the whole result is empty rather than
// cut short.
TEST(Pinyin, TextsLongerThan255CharactersGiveNothing) {
  std::string text;
  for (int i = 0; i < 255; ++i) text += gbk("中");
  EXPECT_EQ(pinyinInitials(text), std::string(255, 'Z'));
  EXPECT_EQ(pinyinInitials(text + "A"), "");
}

// A polyphone gives one letter per reading, as "YL" for 乐. Code points outside 0x4E00 to 0x9FA5
// and non-Han characters give an empty result.
TEST(Pinyin, LettersOfSingleCharacters) {
  struct Case {
    const char* utf8;
    const char* letters;
  };
  const Case cases[] = {
      {"股", "G"}, {"票", "P"}, {"中", "Z"},  {"国", "G"},  {"银", "Y"},  {"行", "H"},
      {"丁", "DZ"}, {"万", "WM"}, {"且", "QJ"}, {"乐", "YL"}, {"乘", "SC"}, {"一", "Y"},
      {"龥", "Y"},  // U+9FA5, the last character of the table
  };
  for (const Case& c : cases) {
    const std::u16string u = utf8ToUtf16(c.utf8);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(pinyinLetters(u[0]), c.letters) << c.utf8;
  }
  EXPECT_EQ(pinyinLetters(0x4DFF), "");
  EXPECT_EQ(pinyinLetters(0x9FA6), "");
  EXPECT_EQ(pinyinLetters(u'A'), "");
}

// I, U and V never appear because no pinyin reading begins with them, and a polyphone never
// repeats a letter.
TEST(Pinyin, EveryHanCharacterHasPlainInitials) {
  std::size_t polyphones = 0;
  for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
    const std::string_view letters = pinyinLetters(c);
    ASSERT_FALSE(letters.empty()) << std::hex << unsigned(c);
    for (char letter : letters) {
      ASSERT_TRUE(letter >= 'A' && letter <= 'Z' && letter != 'I' && letter != 'U' && letter != 'V')
          << std::hex << unsigned(c) << " " << letters;
    }
    if (letters.size() > 1) {
      ++polyphones;
      EXPECT_EQ(std::set<char>(letters.begin(), letters.end()).size(), letters.size()) << std::hex << unsigned(c);
    }
  }
  // The common polyphones only: a few hundred, not every rare reading.
  EXPECT_GT(polyphones, 300u);
  EXPECT_LT(polyphones, 500u);
}

// The committed text tables and the compiled ones come from one generator run.
TEST(Pinyin, CompiledTablesMatchTheCommittedData) {
  // OSTREL_SOURCE_DIR has to be defined at compile time as the root holding the data directory.
  const std::filesystem::path dir =
      std::filesystem::path(OSTREL_SOURCE_DIR) / "data" / "pinyin";
  std::ifstream initials(dir / "initials.txt");
  ASSERT_TRUE(initials) << dir;
  std::string line;
  std::size_t checked = 0;
  // Each data line holds a starting code point in hex and a run of letters, one per consecutive
  // character. The letters are therefore checked against characters start, start+1 and so on.
  while (std::getline(initials, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string start, letters;
    fields >> start >> letters;
    char16_t c = static_cast<char16_t>(std::stoul(start, nullptr, 16));
    for (char letter : letters) {
      const std::string_view compiled = pinyinLetters(c);
      // Polyphones keep their usual letter in the main table; the compiled lookup lists it too.
      EXPECT_NE(compiled.find(letter), std::string_view::npos) << std::hex << unsigned(c);
      ++c;
      ++checked;
    }
  }
  // 20902 is the size of the range 0x4E00 to 0x9FA5 inclusive, so the runs together must cover as
  // many characters as the range holds.
  EXPECT_EQ(checked, 20902u);

  std::ifstream polyphones(dir / "polyphones.txt");
  ASSERT_TRUE(polyphones);
  std::size_t entries = 0;
  while (std::getline(polyphones, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string code, character, letters;
    fields >> code >> character >> letters;
    // substr(2) skips a two-character prefix before the hex digits. A polyphone's letters must
    // match the compiled ones exactly, in order.
    EXPECT_EQ(pinyinLetters(static_cast<char16_t>(std::stoul(code.substr(2), nullptr, 16))), letters) << code;
    ++entries;
  }
  std::size_t compiled = 0;
  for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) compiled += pinyinLetters(c).size() > 1;
  // Each compiled polyphone must have a line in the data file, checked here by count.
  EXPECT_EQ(entries, compiled);
}

// Each group contributes one alternative per text, with the last group varying fastest. An empty
// alternative gives the text without it, and ")" or "|" outside a group are dropped.
TEST(Pinyin, PatternExpansion) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char* pattern;
    Texts texts;
  };
  const Case cases[] = {
      {"ZGYH", {"ZGYH"}},
      {"(Y|L)", {"Y", "L"}},
      {"K(Y|L)G", {"KYG", "KLG"}},
      {"A(B|C)D(E|F|G)", {"ABDE", "ABDF", "ABDG", "ACDE", "ACDF", "ACDG"}},  // first group slowest
      {"", {""}},
      {"()", {""}},
      {"(A|)B", {"AB", "B"}},
      {"A)B|C", {"ABC"}},       // stray pattern characters are dropped
      {"A(B|C", {"AB", "AC"}},  // an unclosed group ends with the text
      {"(A(B|C)", {"AB", "C"}},
  };
  for (const Case& c : cases) EXPECT_EQ(expandPinyinPattern(c.pattern), c.texts) << c.pattern;
}

// With a cap of 3, the first three texts in order are kept. In the 40-group case the last group
// varies fastest, so a final text with its last 10 groups on L means the default cap is 2^10, that
// is 1024.
TEST(Pinyin, PatternExpansionIsCapped) {
  EXPECT_EQ(expandPinyinPattern("(A|B)(C|D)(E|F)", 3), (std::vector<std::string>{"ACE", "ACF", "ADE"}));
  EXPECT_TRUE(expandPinyinPattern("(A|B)", 0).empty());

  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "(Y|L)";  // 2^40 combinations
  const std::vector<std::string> texts = expandPinyinPattern(pattern);
  ASSERT_EQ(texts.size(), kMaxPatternExpansions);
  EXPECT_EQ(texts.front(), std::string(40, 'Y'));
  EXPECT_EQ(texts.back(), std::string(30, 'Y') + std::string(10, 'L'));
}

TEST(Pinyin, NameWithPolyphoneIsFoundByEitherReading) {
  // The pattern from the name expands into both keys, so a search by either reading finds the
  // stock.
  const std::vector<std::string> keys = expandPinyinPattern(pinyinInitials(gbk("快乐购")));
  EXPECT_EQ(keys, (std::vector<std::string>{"KYG", "KLG"}));
}

// The blanks in the name are absent from the initials, and the code text comes from the id.
TEST(Pinyin, StockInfoTakesTheInitialsOfItsName) {
  CodeListEntry entry{0x600000, {}};
  const std::string name = gbk(" 浦发 银行");
  std::copy(name.begin(), name.end(), entry.name);
  const StockInfo info = makeStockInfo(entry, pinyinInitials);
  EXPECT_EQ(info.initials, "PFYH");
  EXPECT_EQ(info.code, "600000");
}

}  // namespace
}  // namespace ostrel
