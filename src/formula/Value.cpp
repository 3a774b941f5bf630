/*
 * Implements the Automation-style conversions and arithmetic for Value on top of private helpers.
 * numeric reads any scalar as an integer, real or date, and arithmetic, varDiv, varNeg and
 * varCompare all work on that reading. So empty counts as 0, a boolean as -1 or 0, and a string as
 * the number it parses to. Dates are day counts converted to and from calendar text by
 * civilFromDays and daysFromCivil, and parseDate checks a date by converting it there and back.
 * Results outside the date range, non-finite reals and unparsable text yield nothing instead of a
 * value.
 */
#include "formula/Value.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ostrel {

namespace {

// The Automation date range: 100-01-01 .. 9999-12-31.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958466.0;
// 1970-01-01 is day 25569 after 1899-12-30.
constexpr long long kOleEpochToUnix = -25569;

// Widens each char to one code unit, so it only keeps ASCII text, as the snprintf and to_string
// output passed here is.
std::u16string ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Nothing for NaN or for a rounded value outside the int32 range: 2.5 gives 2, 3.5 gives 4, and
// 2147483647.6 gives nothing.
std::optional<std::int32_t> roundToInt32(double d) {
  if (std::isnan(d)) return std::nullopt;
  double r = std::nearbyint(d);  // banker's rounding in the default rounding mode
  if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

// Days since 1899-12-30 to a civil date (proleptic Gregorian).
void civilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  z += kOleEpochToUnix + 719468;  // shift to days since 0000-03-01
  // era is floored rather than truncated for negative z, so doe computed below always lies in
  // 0..146096.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // Months 1 and 2 belong to the next calendar year because the shifted year starts in March.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

long long daysFromCivil(int y, unsigned m, unsigned d) {
  // Mirrors civilFromDays: January and February count as the end of the previous year, so the leap
  // day is the last day of the shifted year.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468 - kOleEpochToUnix;
}

std::u16string formatDate(double days) {
  const double whole = std::trunc(days);
  // The fraction is taken as an absolute value because a negative day count keeps its time of day
  // positive: -1.25 is day -1 at 06:00, printed 1899-12-29 06:00:00.
  const long long secondsOfDay = std::llround(std::fabs(days - whole) * 86400.0);
  int y;
  unsigned m, d;
  civilFromDays(static_cast<long long>(whole), y, m, d);
  char buf[64];
  // A whole day prints the date alone, so Value::date(0) becomes 1899-12-30.
  if (secondsOfDay == 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02lld:%02lld:%02lld", y, m, d, secondsOfDay / 3600,
                  secondsOfDay / 60 % 60, secondsOfDay % 60);
  }
  return ascii(buf);
}

// "Y-M-D" or "Y/M/D", optionally followed by " H:M" or " H:M:S".
std::optional<double> parseDate(std::u16string_view text) {
  std::string s;
  for (char16_t c : text) {
    // Non-ASCII text is refused before sscanf sees it.
    if (c > 0x7F) return std::nullopt;
    s.push_back(static_cast<char>(c));
  }
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, used = 0;
  char sep1 = 0, sep2 = 0;
  // %n records how much the date part consumed and the leading space skips blanks; fewer than five
  // fields, as in "2024-05", fails.
  if (std::sscanf(s.c_str(), " %d%c%d%c%d%n", &y, &sep1, &mo, &sep2, &d, &used) < 5) return std::nullopt;
  // Mixed separators, as in "2024-05/01", are refused.
  if (sep1 != sep2 || (sep1 != '-' && sep1 != '/')) return std::nullopt;
  // A day up to 31 passes here for every month; the round trip below refuses days the month lacks.
  if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  std::string rest = s.substr(static_cast<std::size_t>(used));
  int tail = 0;
  // H:M:S is tried first; if that fails, the comma resets se and H:M is tried, so "2024-05-01
  // 9:30" gives 09:30:00. If neither matches, the time stays zero and the rest must be blank.
  if (std::sscanf(rest.c_str(), " %d:%d:%d%n", &h, &mi, &se, &tail) == 3 ||
      (se = 0, std::sscanf(rest.c_str(), " %d:%d%n", &h, &mi, &tail) == 2)) {
    rest = rest.substr(static_cast<std::size_t>(tail));
  } else {
    h = mi = se = 0;
  }
  // Only blanks may follow, so "2024-05-01x" fails.
  for (char c : rest)
    if (!isSpace(static_cast<char16_t>(c))) return std::nullopt;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59) return std::nullopt;
  // Day overflow (Feb 30) is refused by a round trip.
  const long long days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  int cy;
  unsigned cm, cd;
  civilFromDays(days, cy, cm, cd);
  // 2023-02-30 yields the day count of 2023-03-02, which does not convert back to the same date
  // and is refused.
  if (cy != y || static_cast<int>(cm) != mo || static_cast<int>(cd) != d) return std::nullopt;
  const double fraction = (h * 3600 + mi * 60 + se) / 86400.0;
  // For days before the epoch the time is subtracted, the inverse of formatDate: 1899-12-29 06:00
  // gives -1 - 0.25 = -1.25.
  return days >= 0 ? days + fraction : days - fraction;
}

std::u16string formatReal(double d) {
  char buf[64];
  // At most 15 significant digits with an uppercase exponent: 0.1 prints "0.1" and 1e20 prints
  // "1E+20".
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return ascii(buf);
}

// The numeric reading of a scalar for mixed arithmetic.
struct Num {
  // kind says which field holds the number: i for Int, d for Real and Date.
  enum Kind { Int, Real, Date } kind;
  std::int64_t i;
  double d;
};

// Booleans read as -1 and 0, so true behaves as all bits set. Strings must parse fully as a
// number, otherwise nothing, as for errors and series.
std::optional<Num> numeric(const Value& v) {
  switch (v.type()) {
    case ValueType::Empty: return Num{Num::Int, 0, 0};
    case ValueType::Boolean: return Num{Num::Int, v.asBoolean() ? -1 : 0, 0};
    case ValueType::Integer: return Num{Num::Int, v.asInteger(), 0};
    case ValueType::Real: return Num{Num::Real, 0, v.asReal()};
    case ValueType::Date: return Num{Num::Date, 0, v.asDate()};
    case ValueType::String: {
      auto d = parseNumber(v.asString());
      if (!d) return std::nullopt;
      return Num{Num::Real, 0, *d};
    }
    default: return std::nullopt;
  }
}

double asDouble(const Num& n) { return n.kind == Num::Int ? static_cast<double>(n.i) : n.d; }

std::optional<Value> finiteReal(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  return Value::real(d);
}

// Widens to a real only when the exact result leaves the int32 range: 2147483647 + 1 gives the
// real 2147483648.
std::optional<Value> intOrReal(std::int64_t r) {
  if (r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())
    return Value::integer(static_cast<std::int32_t>(r));
  return Value::real(static_cast<double>(r));
}

enum class Arith { Add, Sub, Mul };

std::optional<Value> arithmetic(const Value& a, const Value& b, Arith op) {
  auto na = numeric(a), nb = numeric(b);
  if (!na || !nb) return std::nullopt;
  // Two integer readings combine in 64 bits, where the sum, difference or product of 32-bit values
  // cannot overflow, and are then narrowed by intOrReal. Empty and booleans take this path too, so
  // true + 1 is 0.
  if (na->kind == Num::Int && nb->kind == Num::Int) {
    switch (op) {
      case Arith::Add: return intOrReal(na->i + nb->i);
      case Arith::Sub: return intOrReal(na->i - nb->i);
      case Arith::Mul: return intOrReal(na->i * nb->i);
    }
  }
  const double x = asDouble(*na), y = asDouble(*nb);
  // Adding anything to a date stays a date, range-checked; a date plus 1.5 moves it a day and
  // twelve hours later.
  const bool anyDate = na->kind == Num::Date || nb->kind == Num::Date;
  switch (op) {
    case Arith::Add:
      if (anyDate) {
        double r = x + y;
        if (r < kMinDate || r >= kMaxDate) return std::nullopt;
        return Value::date(r);
      }
      return finiteReal(x + y);
    case Arith::Sub:
      // Only a date minus a non-date stays a date; two dates two days apart subtract to the real
      // 2, and a number minus a date is a real too.
      if (na->kind == Num::Date && nb->kind != Num::Date) {
        double r = x - y;
        if (r < kMinDate || r >= kMaxDate) return std::nullopt;
        return Value::date(r);
      }
      return finiteReal(x - y);
    case Arith::Mul: return finiteReal(x * y);
  }
  return std::nullopt;
}

// op 0, 1 and 2 select and, or and xor.
std::optional<Value> bitwise(const Value& a, const Value& b, int op) {
  // Two booleans combine logically and stay boolean.
  if (a.type() == ValueType::Boolean && b.type() == ValueType::Boolean) {
    bool x = a.asBoolean(), y = b.asBoolean();
    return Value::boolean(op == 0 ? (x && y) : op == 1 ? (x || y) : (x != y));
  }
  // Any other mix goes through integer conversion, so true acts as -1: true and 6 gives 6, and 2.5
  // rounds to 2 first.
  auto ia = changeType(a, ValueType::Integer), ib = changeType(b, ValueType::Integer);
  if (!ia || !ib) return std::nullopt;
  std::int32_t x = ia->asInteger(), y = ib->asInteger();
  return Value::integer(op == 0 ? (x & y) : op == 1 ? (x | y) : (x ^ y));
}

}  // namespace

bool operator==(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case ValueType::Empty: return true;
    case ValueType::Integer: return a.asInteger() == b.asInteger();
    case ValueType::Real: return a.asReal() == b.asReal();
    case ValueType::Boolean: return a.asBoolean() == b.asBoolean();
    case ValueType::String: return a.asString() == b.asString();
    case ValueType::Date: return a.asDate() == b.asDate();
    case ValueType::Error: return a.asError() == b.asError();
    // Series compare by pointer and length, never by contents; a NaN real is never equal to
    // itself.
    case ValueType::Series: return a.asSeries().data == b.asSeries().data && a.asSeries().length == b.asSeries().length;
  }
  return false;
}

std::optional<double> parseNumber(std::u16string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && isSpace(text[i])) ++i;
  while (n > i && isSpace(text[n - 1])) --n;
  // Only the accepted characters are copied, so strtod sees exactly the validated text without the
  // surrounding blanks.
  std::string s;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) s.push_back(static_cast<char>(text[i++]));
  bool digits = false;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') s.push_back(static_cast<char>(text[i++])), digits = true;
  if (i < n && text[i] == u'.') {
    s.push_back('.');
    ++i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') s.push_back(static_cast<char>(text[i++])), digits = true;
  }
  // At least one digit before or after the point: "1." and ".5" pass, while "." and "+" fail.
  if (!digits) return std::nullopt;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    s.push_back('e');
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) s.push_back(static_cast<char>(text[i++]));
    bool expDigits = false;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') s.push_back(static_cast<char>(text[i++])), expDigits = true;
    // An exponent needs digits, so "1e" and "1e+" fail.
    if (!expDigits) return std::nullopt;
  }
  // Any other character left over, such as the comma in "1,5" or an inner blank, fails the whole
  // text.
  if (i != n) return std::nullopt;
  double d = std::strtod(s.c_str(), nullptr);
  // Overflow such as "1e999" gives infinity and is refused.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<Value> changeType(const Value& v, ValueType to) {
  // The same type returns a copy, even for series and errors, which otherwise never convert.
  if (v.type() == to) return v;
  if (to == ValueType::Empty) return Value();
  if (v.type() == ValueType::Error || v.type() == ValueType::Series || to == ValueType::Error ||
      to == ValueType::Series)
    return std::nullopt;
  switch (to) {
    case ValueType::Integer: {
      auto n = numeric(v);
      if (!n) return std::nullopt;
      // An integer reading (empty, boolean or integer) already fits int32; reals and dates round
      // half to even instead.
      if (n->kind == Num::Int) return Value::integer(static_cast<std::int32_t>(n->i));
      auto r = roundToInt32(n->d);
      if (!r) return std::nullopt;
      return Value::integer(*r);
    }
    case ValueType::Real: {
      // A date becomes its day count, so 1900-01-01 is 2.0.
      if (v.type() == ValueType::Date) return Value::real(v.asDate());
      auto n = numeric(v);
      if (!n) return std::nullopt;
      return Value::real(asDouble(*n));
    }
    case ValueType::Boolean: {
      if (v.isString()) {
        std::u16string s;
        // Blanks are dropped wherever they appear and ASCII letters are lowered, so " TRUE "
        // matches. Any other string falls through to number parsing, where "0" is false and "2" is
        // true.
        for (char16_t c : v.asString())
          if (!isSpace(c)) s.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
        if (s == u"true") return Value::boolean(true);
        if (s == u"false") return Value::boolean(false);
      }
      auto n = numeric(v);
      if (!n) return std::nullopt;
      return Value::boolean(asDouble(*n) != 0.0);
    }
    case ValueType::String:
      switch (v.type()) {
        case ValueType::Empty: return Value::string(u"");
        case ValueType::Integer: return Value::string(ascii(std::to_string(v.asInteger())));
        case ValueType::Real: return Value::string(formatReal(v.asReal()));
        case ValueType::Boolean: return Value::string(v.asBoolean() ? u"True" : u"False");
        case ValueType::Date: return Value::string(formatDate(v.asDate()));
        default: return std::nullopt;
      }
    case ValueType::Date: {
      double d;
      if (v.isString()) {
        auto parsed = parseDate(v.asString());
        // Date text is tried first, then a plain number of days, so "2" becomes 1900-01-01.
        if (!parsed) parsed = parseNumber(v.asString());
        if (!parsed) return std::nullopt;
        d = *parsed;
      } else {
        auto n = numeric(v);
        if (!n) return std::nullopt;
        d = asDouble(*n);
      }
      // The range check applies to every source, so a real far outside the range gives nothing.
      if (d < kMinDate || d >= kMaxDate) return std::nullopt;
      return Value::date(d);
    }
    default: return std::nullopt;
  }
}

std::optional<Value> varAdd(const Value& a, const Value& b) {
  // Concatenation happens only when both sides are strings, and a string plus empty keeps the
  // string. A string plus a number adds numerically, so "1" + 2 is the real 3.
  if (a.isString() && b.isString()) return Value::string(a.asString() + b.asString());
  if (a.isString() && b.isEmpty()) return a;
  if (b.isString() && a.isEmpty()) return b;
  return arithmetic(a, b, Arith::Add);
}

std::optional<Value> varSub(const Value& a, const Value& b) { return arithmetic(a, b, Arith::Sub); }
std::optional<Value> varMul(const Value& a, const Value& b) { return arithmetic(a, b, Arith::Mul); }

std::optional<Value> varDiv(const Value& a, const Value& b) {
  auto na = numeric(a), nb = numeric(b);
  if (!na || !nb) return std::nullopt;
  const double y = asDouble(*nb);
  // Division by zero, including an empty or false divisor, gives nothing; 7 / 2 is the real 3.5.
  if (y == 0.0) return std::nullopt;
  return finiteReal(asDouble(*na) / y);
}

std::optional<Value> varAnd(const Value& a, const Value& b) { return bitwise(a, b, 0); }
std::optional<Value> varOr(const Value& a, const Value& b) { return bitwise(a, b, 1); }
std::optional<Value> varXor(const Value& a, const Value& b) { return bitwise(a, b, 2); }

std::optional<Value> varNot(const Value& a) {
  if (a.type() == ValueType::Boolean) return Value::boolean(!a.asBoolean());
  auto i = changeType(a, ValueType::Integer);
  if (!i) return std::nullopt;
  // The complement of the int32, so not 5 is -6 and not 0 is -1.
  return Value::integer(~i->asInteger());
}

std::optional<Value> varNeg(const Value& a) {
  switch (a.type()) {
    case ValueType::Empty: return Value::integer(0);
    // True is -1, so its negation is 1.
    case ValueType::Boolean: return Value::integer(a.asBoolean() ? 1 : 0);
    // Negating in 64 bits lets -2147483648 become the real 2147483648 instead of overflowing.
    case ValueType::Integer: return intOrReal(-static_cast<std::int64_t>(a.asInteger()));
    case ValueType::Real: return Value::real(-a.asReal());
    case ValueType::Date: {
      double r = -a.asDate();
      if (r < kMinDate || r >= kMaxDate) return std::nullopt;
      return Value::date(r);
    }
    case ValueType::String: {
      // Strings negate as reals: -"3" is -3.0.
      auto d = parseNumber(a.asString());
      if (!d) return std::nullopt;
      return Value::real(-*d);
    }
    default: return std::nullopt;
  }
}

std::optional<int> varCompare(const Value& a, const Value& b) {
  auto isNumeric = [](const Value& v) {
    auto t = v.type();
    return t == ValueType::Empty || t == ValueType::Integer || t == ValueType::Real ||
           t == ValueType::Boolean || t == ValueType::Date;
  };
  if (a.isString() || b.isString()) {
    if (a.isString() && b.isString()) {
      int c = a.asString().compare(b.asString());
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // other is the non-string side. An empty side equals an empty string and is less than any
    // other string.
    const Value& other = a.isString() ? b : a;
    if (other.isEmpty()) {
      const std::u16string& s = a.isString() ? a.asString() : b.asString();
      int c = s.empty() ? 0 : 1;
      return a.isString() ? c : -c;
    }
    // Errors and series cannot be compared with a string.
    if (!isNumeric(other)) return std::nullopt;
    // A number is less than any string.
    return a.isString() ? 1 : -1;
  }
  if (!isNumeric(a) || !isNumeric(b)) return std::nullopt;
  auto na = numeric(a), nb = numeric(b);
  // Two integer readings compare exactly, without going through double.
  if (na->kind == Num::Int && nb->kind == Num::Int) return na->i < nb->i ? -1 : na->i > nb->i ? 1 : 0;
  const double x = asDouble(*na), y = asDouble(*nb);
  // NaN compares as nothing rather than as equal.
  if (std::isnan(x) || std::isnan(y)) return std::nullopt;
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace ostrel
