#pragma once
// The numbers, dates and times of imported text, read without locale and without a copy.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ostrel {

// A decimal number ("12", "-3.5", "1.2e3", "+.5"; blanks around it allowed) times
// 10^scale, correctly rounded: the same value written in yuan with scale -3 and in
// thousands with scale 0 gives the same double. Nothing for anything else.
std::optional<double> parseDecimal(std::string_view text, int scale = 0);

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// 2024-01-05, 2024/1/5, 2024.01.05 or 20240105; a time of day of 00:00 (:00) may follow, as
// spreadsheets write dates. Nothing for an impossible date or a year outside 1970..2099.
std::optional<CivilDate> parseDate(std::string_view text);

struct DateTimeOfDay {
  CivilDate date;
  int minuteOfDay = 0;  // hour * 60 + minute; seconds are dropped
};

// A date as above, then " " or "T" and H:MM, HH:MM or HH:MM:SS; or the digits
// YYYYMMDDHHMM, YYYYMMDDHHMMSS or YYYYMMDDHHMMSSmmm.
std::optional<DateTimeOfDay> parseDateTime(std::string_view text);

// H:MM, HH:MM or HH:MM:SS, or HHMM / HHMMSS digits.
std::optional<int> parseMinuteOfDay(std::string_view text);

// Days since 1970-01-01 of a valid date.
std::int64_t daysFromCivil(const CivilDate& date);
// Unix time of market-local midnight (UTC+8) of a valid date.
std::int64_t marketMidnightOf(const CivilDate& date);

}  // namespace ostrel
