#include "platform/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace ostrel {
namespace {

// The replacement written for input that cannot be converted, in the output encoding.
struct Encoding {
  const char* name;
  std::string_view replacement;
  size_t unit;  // bytes per code unit of the input, to skip one bad unit
};

const Encoding kGbk{"GB18030", "?", 1};
const Encoding kUtf8{"UTF-8", "\xEF\xBF\xBD", 1};
const Encoding kUtf16{"UTF-16LE", std::string_view("\xFD\xFF", 2), 2};

// GBK is read and written as GB18030, its superset, so that every Unicode character has
// an encoding; characters outside GBK then come out as four-byte sequences, which we
// replace to keep the output plain GBK.
std::string convert(const Encoding& from, const Encoding& to, const char* data, size_t size) {
  std::string out;
  if (size == 0) return out;
  iconv_t cd = iconv_open(to.name, from.name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  out.reserve(size * 2 + 8);
  char* in = const_cast<char*>(data);
  size_t inLeft = size;
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (truncated sequence at the end): replace one input unit and go on.
    size_t skip = std::min(from.unit, inLeft);
    in += skip;
    inLeft -= skip;
    out.append(to.replacement);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

// GB18030 writes characters that GBK lacks as four bytes: 0x81-0xFE, 0x30-0x39, 0x81-0xFE, 0x30-0x39.
std::string stripFourByteSequences(std::string gb) {
  std::string out;
  out.reserve(gb.size());
  for (size_t i = 0; i < gb.size();) {
    unsigned char c = static_cast<unsigned char>(gb[i]);
    if (c < 0x80) {
      out.push_back(gb[i++]);
    } else if (i + 3 < gb.size() && static_cast<unsigned char>(gb[i + 1]) >= 0x30 &&
               static_cast<unsigned char>(gb[i + 1]) <= 0x39) {
      out.push_back('?');
      i += 4;
    } else {
      out.append(gb, i, std::min<size_t>(2, gb.size() - i));
      i += 2;
    }
  }
  return out;
}

std::u16string toU16(const std::string& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) { return convert(kGbk, kUtf8, gbk.data(), gbk.size()); }

std::string utf8ToGbk(std::string_view utf8) {
  return stripFourByteSequences(convert(kUtf8, kGbk, utf8.data(), utf8.size()));
}

std::u16string gbkToUtf16(std::string_view gbk) { return toU16(convert(kGbk, kUtf16, gbk.data(), gbk.size())); }

std::string utf16ToGbk(std::u16string_view utf16) {
  return stripFourByteSequences(
      convert(kUtf16, kGbk, reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2));
}

std::u16string utf8ToUtf16(std::string_view utf8) { return toU16(convert(kUtf8, kUtf16, utf8.data(), utf8.size())); }

std::string utf16ToUtf8(std::u16string_view utf16) {
  return convert(kUtf16, kUtf8, reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
}

}  // namespace ostrel
