#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

const std::string kGbkBank = "\xD6\xD0\xB9\xFA\xD2\xF8\xD0\xD0";  // 中国银行 in GBK

TEST(TextCodec, RoundTripsBetweenAllThreeEncodings) {
  EXPECT_EQ(gbkToUtf8(kGbkBank), "中国银行");
  EXPECT_EQ(utf8ToGbk("中国银行"), kGbkBank);
  EXPECT_EQ(gbkToUtf16(kGbkBank), u"中国银行");
  EXPECT_EQ(utf16ToGbk(u"中国银行"), kGbkBank);
  EXPECT_EQ(utf8ToUtf16("A股 600000"), u"A股 600000");
  EXPECT_EQ(utf16ToUtf8(u"A股 600000"), "A股 600000");
  EXPECT_EQ(gbkToUtf8(""), "");
}

TEST(TextCodec, InvalidInputIsReplacedVisibly) {
  // A lone lead byte in the middle and a truncated character at the end.
  EXPECT_EQ(gbkToUtf8("A\xFF" "B\xD6"), "A\xEF\xBF\xBD" "B\xEF\xBF\xBD");
  EXPECT_EQ(utf8ToUtf16("x\xC3"), u"x\uFFFD");
  // An unpaired surrogate in UTF-16.
  EXPECT_EQ(utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
  // A character GBK cannot hold becomes "?" rather than a GB18030 four-byte sequence.
  EXPECT_EQ(utf8ToGbk("a😀b"), "a?b");
}

}  // namespace
}  // namespace ostrel
