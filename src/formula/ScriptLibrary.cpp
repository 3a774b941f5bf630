/*
 * Implements two script hosts that answer calls by name. A name they do not know returns false so
 * that another host can try it. Argument checks report BadArguments through the engine.
 * ScriptFileLibrary keeps a table of open FILE pointers, and an index into that table is the
 * handle the script sees. Closed slots are reused, and the destructor closes whatever is still
 * open. Lines are read from GBK bytes and written back as GBK with CRLF.
 */
#include "formula/ScriptLibrary.h"

#include <chrono>
#include <thread>

#include "platform/TextCodec.h"

namespace ostrel {

namespace {

// Byte caps: fgets reads at most 399 bytes per line, and fputs writes at most 402 bytes before its
// CRLF.
constexpr std::size_t kMaxLineBytes = 399;
constexpr std::size_t kMaxWriteBytes = 402;

// Empty when changeType finds no string reading of the value.
std::optional<std::u16string> asText(const Value& v) {
  auto s = changeType(v, ValueType::String);
  if (!s) return std::nullopt;
  return s->asString();
}

std::optional<std::int32_t> asInt(const Value& v) {
  auto i = changeType(v, ValueType::Integer);
  if (!i) return std::nullopt;
  return i->asInteger();
}

// Maps ASCII letters only; 32 is the distance between an ASCII capital and its small letter. Every
// other code unit passes through unchanged.
char16_t caseMapped(char16_t c, bool upper) {
  if (upper && c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (!upper && c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  return c;
}

}  // namespace

bool ScriptLibrary::call(std::u16string_view name, std::span<const Value> args, Value& out) {
  auto bad = [&]() { engine_.raise(ScriptErrorCode::BadArguments); };
  const std::size_t n = args.size();
  if (name == u"atoi") {
    if (n != 1) bad();
    // A value with no integer reading becomes 0.
    out = Value::integer(asInt(args[0]).value_or(0));
  } else if (name == u"eval") {
    if (n != 1 || !args[0].isString()) bad();
    out = engine_.evaluateNested(args[0].asString());
  } else if (name == u"exit") {
    engine_.exitRun();
  } else if (name == u"strlen") {
    if (n != 1) bad();
    auto s = asText(args[0]);
    if (!s) bad();
    out = Value::integer(static_cast<std::int32_t>(s->size()));
  } else if (name == u"strstr" || name == u"strpos") {
    if (n != 2 || !args[0].isString() || !args[1].isString()) bad();
    const std::u16string& s = args[0].asString();
    // strstr("abcabc", "ca") gives "cabc" and strpos gives 2. With no match, the results are ""
    // and -1.
    const std::size_t at = s.find(args[1].asString());
    if (name == u"strstr") out = Value::string(at == std::u16string::npos ? u"" : s.substr(at));
    else out = Value::integer(at == std::u16string::npos ? -1 : static_cast<std::int32_t>(at));
  } else if (name == u"substr") {
    if ((n != 2 && n != 3) || !args[0].isString()) bad();
    const std::u16string& s = args[0].asString();
    auto start = asInt(args[1]);
    // With no length given, the string's size is used, which reaches its end.
    auto length = n == 3 ? asInt(args[2]) : std::optional<std::int32_t>(static_cast<std::int32_t>(s.size()));
    if (!start || !length) bad();
    // A start before the string begins at its first character.
    const std::size_t from = static_cast<std::size_t>(std::max(*start, 0));
    const std::size_t count = static_cast<std::size_t>(std::max(*length, 0));
    // substr("hello", -2, 3) clamps the start to 0 and gives "hel"; a start at or past the end
    // gives "".
    out = Value::string(from < s.size() ? s.substr(from, count) : u"");
  } else if (name == u"strupper" || name == u"strlower") {
    if (n != 1) bad();
    auto s = asText(args[0]);
    if (!s) bad();
    for (char16_t& c : *s) c = caseMapped(c, name == u"strupper");
    out = Value::string(std::move(*s));
  } else if (name == u"sleep") {
    if (n != 1) bad();
    auto ms = asInt(args[0]);
    if (!ms) bad();
    // A negative duration sleeps for 0 ms; the sleep blocks the calling thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(*ms, 0)));
    out = Value();
  } else {
    return false;
  }
  return true;
}

ScriptFileLibrary::~ScriptFileLibrary() {
  for (std::FILE* f : files_)
    if (f) std::fclose(f);
}

// Null for a handle that is not an Integer, that is out of range, or whose slot has been closed.
std::FILE* ScriptFileLibrary::file(const Value& handle) const {
  if (handle.type() != ValueType::Integer) return nullptr;
  const std::int32_t h = handle.asInteger();
  if (h < 0 || static_cast<std::size_t>(h) >= files_.size()) return nullptr;
  return files_[static_cast<std::size_t>(h)];
}

bool ScriptFileLibrary::call(std::u16string_view name, std::span<const Value> args, Value& out) {
  auto bad = [&]() { engine_.raise(ScriptErrorCode::BadArguments); };
  const std::size_t n = args.size();
  if (name == u"fopen") {
    if (n != 2 || !args[0].isString() || !args[1].isString()) bad();
    const std::u16string& mode = args[1].asString();
    // A 'w' anywhere in the mode wins over an 'a', and anything else reads. All three modes are
    // binary, so the library writes its own CRLF.
    const char* how = mode.find(u'w') != std::u16string::npos   ? "wb"
                      : mode.find(u'a') != std::u16string::npos ? "ab"
                                                                : "rb";
    std::FILE* f = std::fopen(utf16ToUtf8(args[0].asString()).c_str(), how);
    if (!f) {
      // A failed open still counts as handled; the script gets -1.
      out = Value::integer(-1);
      return true;
    }
    std::size_t slot = 0;
    while (slot < files_.size() && files_[slot]) ++slot;
    if (slot == files_.size()) files_.push_back(nullptr);
    files_[slot] = f;
    out = Value::integer(static_cast<std::int32_t>(slot));
  } else if (name == u"fclose") {
    if (n != 1 || args[0].type() != ValueType::Integer) bad();
    if (std::FILE* f = file(args[0])) {
      std::fclose(f);
      // The slot is nulled so that a later fopen can take it; closing an unknown handle does
      // nothing.
      files_[static_cast<std::size_t>(args[0].asInteger())] = nullptr;
    }
    out = Value();
  } else if (name == u"fgets") {
    if (n != 1 || args[0].type() != ValueType::Integer) bad();
    out = Value();
    if (std::FILE* f = file(args[0])) {
      std::string line;
      // The newline is consumed but not kept, and CR is dropped. A line longer than 399 bytes
      // leaves its rest for the next call. At end of file the result is an empty string; for an
      // unknown handle it is an empty Value.
      for (int c; line.size() < kMaxLineBytes && (c = std::fgetc(f)) != EOF && c != '\n';)
        if (c != '\r') line.push_back(static_cast<char>(c));
      out = Value::string(gbkToUtf16(line));
    }
  } else if (name == u"fputs") {
    if (n != 2 || args[0].type() != ValueType::Integer || !args[1].isString()) bad();
    bool written = false;
    if (std::FILE* f = file(args[0])) {
      std::string bytes = utf16ToGbk(args[1].asString());
      if (bytes.size() > kMaxWriteBytes) bytes.resize(kMaxWriteBytes);
      bytes += "\r\n";
      // True if at least one byte was written.
      written = std::fwrite(bytes.data(), 1, bytes.size(), f) > 0;
    }
    out = Value::boolean(written);
  } else if (name == u"feof") {
    if (n != 1 || args[0].type() != ValueType::Integer) bad();
    bool atEnd = true;
    if (std::FILE* f = file(args[0])) {
      // End of file means the position equals the size, found by seeking to the end and back. An
      // unknown handle counts as at end.
      const long here = std::ftell(f);
      std::fseek(f, 0, SEEK_END);
      const long size = std::ftell(f);
      std::fseek(f, here, SEEK_SET);
      atEnd = here == size;
    }
    out = Value::boolean(atEnd);
  } else {
    return false;
  }
  return true;
}

}  // namespace ostrel
