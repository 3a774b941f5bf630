/*
 * Parses numbers, dates and times from text cells without the C locale, and turns a calendar date
 * into the market's midnight in seconds. parseDecimal gathers up to 19 significant digits into an
 * integer mantissa and a power of ten. It builds the double directly when both are exact, and
 * otherwise hands them to from_chars. Dates go through datePrefix and validDate, which accept
 * years 1970 to 2099; times go through timeOfDay, which returns the minute of the day and drops
 * seconds.
 */
#include "market/import/CsvValues.h"

#include <charconv>
#include <cstdio>

#include "market/MarketTime.h"

namespace ostrel {
namespace {

constexpr int kMaxDigits = 19;  // what a 64-bit mantissa holds
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
constexpr int kExactPower = 22;  // 10^22 is the largest power of ten a double holds exactly
constexpr double kPowersOfTen[kExactPower + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kFirstYear = 1970, kLastYear = 2099;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Empty text counts as not all digits.
bool allDigits(std::string_view text) {
  for (char c : text)
    if (!isDigit(c)) return false;
  return !text.empty();
}

// The value of exactly n digits at text[at]; -1 when one of them is not a digit.
int digitsAt(std::string_view text, std::size_t at, std::size_t n) {
  // The bounds check returns -1 for short text instead of reading past its end.
  if (at + n > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// One or two digits at text[at]; advances at.
int shortNumberAt(std::string_view text, std::size_t& at) {
  int value = 0, n = 0;
  // Reads at most two digits, so "123" gives 12 and leaves at on the "3".
  while (at < text.size() && isDigit(text[at]) && n < 2) {
    value = value * 10 + (text[at++] - '0');
    ++n;
  }
  return n == 0 ? -1 : value;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool validDate(const CivilDate& d) {
  static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < kFirstYear || d.year > kLastYear || d.month < 1 || d.month > 12 || d.day < 1) return false;
  // February gets its 29th day only in leap years.
  const int days = kDaysInMonth[d.month - 1] + (d.month == 2 && isLeapYear(d.year) ? 1 : 0);
  return d.day <= days;
}

// The date at the start of text; `rest` is what follows it.
std::optional<CivilDate> datePrefix(std::string_view text, std::string_view& rest) {
  CivilDate date;
  // The compact YYYYMMDD form applies only when exactly eight digits lead; a ninth digit sends the
  // text to the separated branch, where a digit at text[4] fails.
  if (text.size() >= 8 && allDigits(text.substr(0, 8)) && (text.size() == 8 || !isDigit(text[8]))) {
    date = {digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2)};
    rest = text.substr(8);
  } else {
    date.year = digitsAt(text, 0, 4);
    if (date.year < 0 || text.size() < 5) return std::nullopt;
    const char separator = text[4];
    if (separator != '-' && separator != '/' && separator != '.') return std::nullopt;
    std::size_t at = 5;
    date.month = shortNumberAt(text, at);
    // Both separators must be the same character, so a date mixing '-' and '/' is rejected.
    if (date.month < 0 || at >= text.size() || text[at] != separator) return std::nullopt;
    ++at;
    date.day = shortNumberAt(text, at);
    // A third digit in the day is rejected rather than cut off.
    if (date.day < 0 || (at < text.size() && isDigit(text[at]))) return std::nullopt;
    rest = text.substr(at);
  }
  if (!validDate(date)) return std::nullopt;
  return date;
}

// H:MM, HH:MM or HH:MM:SS, or the digits HHMM, HHMMSS, HHMMSSmmm.
std::optional<int> timeOfDay(std::string_view text) {
  int hour = -1, minute = -1, second = 0;
  if (allDigits(text)) {
    // The nine-digit form carries milliseconds, which are ignored.
    if (text.size() != 4 && text.size() != 6 && text.size() != 9) return std::nullopt;
    hour = digitsAt(text, 0, 2);
    minute = digitsAt(text, 2, 2);
    if (text.size() >= 6) second = digitsAt(text, 4, 2);
  } else {
    std::size_t at = 0;
    hour = shortNumberAt(text, at);
    if (hour < 0 || at >= text.size() || text[at] != ':') return std::nullopt;
    // After the colon the minutes must be exactly two digits, while the hour may be one or two.
    minute = digitsAt(text, at + 1, 2);
    at += 3;
    if (at < text.size()) {
      if (text[at] != ':') return std::nullopt;
      second = digitsAt(text, at + 1, 2);
      at += 3;
      // A fraction of a second after '.' is accepted and ignored.
      if (at < text.size() && text[at] == '.' && allDigits(text.substr(at + 1))) at = text.size();
      if (at != text.size()) return std::nullopt;
    }
  }
  // Seconds are checked but not returned: "09:30:15" gives 9 * 60 + 30 = 570.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
  return hour * 60 + minute;
}

}  // namespace

std::optional<double> parseDecimal(std::string_view text, int scale) {
  text = trimmed(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t mantissa = 0;
  int digits = 0, exponent = 0;
  bool anyDigit = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      anyDigit = true;
      // Leading zeros add nothing to the mantissa. In "0.05" the zero after the point only lowers
      // exponent to -1, and then '5' gives mantissa 5 with exponent -2, which is 0.05.
      if (mantissa == 0 && c == '0') {
        if (point) --exponent;  // a leading zero after the point only moves the point
        continue;
      }
      // Past 19 significant digits, digits after the point are dropped without rounding, and those
      // before it only raise the exponent.
      if (digits < kMaxDigits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        ++digits;
        if (point) --exponent;
      } else if (!point) {
        ++exponent;  // digits past what the mantissa holds only scale it
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return std::nullopt;
  // Anything after the digits other than an exponent, including a second point, rejects the text.
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
    int written = 0;
    const char* first = text.data() + i + 1;
    if (first < text.data() + text.size() && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), written);
    // Exponents beyond ±400 are rejected, which keeps the sum with exponent and scale inside int.
    if (error != std::errc{} || end != text.data() + text.size() || written > 400 || written < -400)
      return std::nullopt;
    exponent += written;
  }
  // scale multiplies by a power of ten: scale 2 turns "1.5" (mantissa 15, exponent -1) into 150.
  exponent += scale;
  double value;
  // A zero mantissa gives 0, and "-0" gives negative zero through the sign step at the end.
  if (mantissa == 0) {
    value = 0;
  } else if (mantissa <= kExactMantissa && exponent >= -kExactPower && exponent <= kExactPower) {
    // Both operands are exact, so the one rounding of the product or quotient is correct.
    value = exponent >= 0 ? static_cast<double>(mantissa) * kPowersOfTen[exponent]
                          : static_cast<double>(mantissa) / kPowersOfTen[-exponent];
  } else {
    char buffer[48];
    // Other cases go through decimal text so that from_chars rounds them correctly; a value
    // outside the double range makes from_chars report an error and the parse fails.
    const int n = std::snprintf(buffer, sizeof buffer, "%llue%d", static_cast<unsigned long long>(mantissa), exponent);
    const auto [end, error] = std::from_chars(buffer, buffer + n, value);
    if (error != std::errc{}) return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<CivilDate> parseDate(std::string_view text) {
  text = trimmed(text);
  std::string_view rest;
  auto date = datePrefix(text, rest);
  if (!date) return std::nullopt;
  if (!rest.empty()) {
    if (rest.front() != ' ' && rest.front() != 'T') return std::nullopt;
    // A date cell may carry a time only if it is midnight: a time of 00:00 passes, any other time
    // or an unreadable one rejects the cell.
    if (timeOfDay(trimmed(rest.substr(1))) != 0) return std::nullopt;
  }
  return date;
}

std::optional<DateTimeOfDay> parseDateTime(std::string_view text) {
  text = trimmed(text);
  // All-digit text of 12, 14 or 17 characters is YYYYMMDDHHMM, with seconds added, or with seconds
  // and milliseconds added.
  if (allDigits(text) && (text.size() == 12 || text.size() == 14 || text.size() == 17)) {
    std::string_view rest;
    auto date = datePrefix(text.substr(0, 8), rest);
    auto minute = timeOfDay(text.substr(8, text.size() == 12 ? 4 : 6));
    if (!date || !minute) return std::nullopt;
    return DateTimeOfDay{*date, *minute};
  }
  std::string_view rest;
  auto date = datePrefix(text, rest);
  // The separated form needs a space or 'T' and at least one character after it.
  if (!date || rest.size() < 2 || (rest.front() != ' ' && rest.front() != 'T')) return std::nullopt;
  auto minute = timeOfDay(trimmed(rest.substr(1)));
  if (!minute) return std::nullopt;
  return DateTimeOfDay{*date, *minute};
}

std::optional<int> parseMinuteOfDay(std::string_view text) { return timeOfDay(trimmed(text)); }

// Howard Hinnant's days_from_civil.
std::int64_t daysFromCivil(const CivilDate& date) {
  // Counting years from March puts the leap day at the end of the year, so the month formula below
  // needs no leap-year case.
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  const int monthFromMarch = date.month + (date.month > 2 ? -3 : 9);
  const int dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The offset makes day 0 the Unix epoch.
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// Local midnight of the date in seconds since the epoch, less kMarketUtcOffset.
std::int64_t marketMidnightOf(const CivilDate& date) { return daysFromCivil(date) * 86400 - kMarketUtcOffset; }

}  // namespace ostrel
