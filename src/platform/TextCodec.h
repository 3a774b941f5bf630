#pragma once
// Conversions between the three encodings the system meets: GBK (files, the wire and
// the user-visible texts), UTF-8 (terminal, Qt) and UTF-16 (the formula and script
// languages). Invalid or unconvertible input never fails: GBK output shows "?" and UTF
// output shows U+FFFD in its place, so damage stays visible.
#include <string>
#include <string_view>

namespace ostrel {

std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);
std::u16string gbkToUtf16(std::string_view gbk);
std::string utf16ToGbk(std::u16string_view utf16);
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

}  // namespace ostrel
