#pragma once
// Pinyin initials of Chinese texts, the keys by which stocks and blocks are found when
// typed: 中国银行 gives "ZGYH". A character with several readings gives an alternative
// group, 乐 gives "(Y|L)"; expandPinyinPattern turns such a pattern into every plain key.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Character limit that converts a whole name; block names are keyed by their first 4.
inline constexpr std::size_t kWholeTextLimit = 0x10000;
inline constexpr std::size_t kBlockNameLimit = 4;

// Texts longer than this many UTF-16 characters give an empty result.
inline constexpr std::size_t kMaxPinyinTextLength = 255;

// Expansions of one pattern are cut off after this many (first group varying slowest).
inline constexpr std::size_t kMaxPatternExpansions = 1024;

// Initials pattern of a GBK text: Han characters give their initial letter (or an
// alternative group), full-width letters and digits their ASCII form, ⑴..⒇ "1".."20";
// upper-case ASCII letters and digits stay; anything else is dropped, blanks included.
std::string pinyinInitials(const std::string& gbkText);

// As pinyinInitials, stopping right after the first kept piece of the characterLimit-th
// or a later character (counted from 1).
std::string pinyinInitialsUpTo(const std::string& gbkText, std::size_t characterLimit);

// The initial letters of one character U+4E00..U+9FA5, the usual one first ("G" for 股,
// "DZ" for 丁); empty for any other character.
std::string_view pinyinLetters(char16_t character);

// Every text the pattern stands for, taking one alternative of each "(..|..)" group.
// Stray pattern characters (")" or "|" outside a group, "(" inside one) are dropped; an
// unclosed group ends with the text.
std::vector<std::string> expandPinyinPattern(std::string_view pattern,
                                             std::size_t maxResults = kMaxPatternExpansions);

}  // namespace ostrel
