// Reading imported text: records of a delimited file, numbers, dates, stock codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "market/MarketTime.h"
#include "market/import/CsvReader.h"
#include "market/import/CsvValues.h"
#include "market/import/StockCodeForm.h"

namespace ostrel {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every record of the text, read through a pipe with a small block so that lines cross
// block boundaries; a malformed record reads as {"!"} followed by its fields.
Rows readAll(const std::string& text, std::size_t blockSize = 16, std::vector<std::size_t>* lines = nullptr,
             char* delimiter = nullptr) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // The whole text is written before the reader starts, so it must fit in the pipe's buffer;
  // closing the write end gives the reader its end of input.
  EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fds[1]);
  CsvReader reader(fds[0], blockSize);
  Rows rows;
  CsvRecord record;
  while (reader.next(record)) {
    std::vector<std::string> fields;
    if (record.malformed) fields.push_back("!");
    for (auto field : record.fields) fields.emplace_back(field);
    rows.push_back(fields);
    if (lines) lines->push_back(record.line);
  }
  if (delimiter) *delimiter = reader.delimiter();
  close(fds[0]);
  return rows;
}

TEST(CsvReader, SplitsLinesAndFields) {
  std::vector<std::size_t> lines;
  char delimiter = 0;
  // A byte order mark, CR LF ends, blank lines and a row of empty cells (skipped but counted),
  // a last line without its end, and a line longer than the block.
  const Rows rows = readAll(
      "\xEF\xBB\xBF"
      "date,close\r\n2024-01-02,10.5\r\n\r\n,\n2024-01-03,"
      "11.25000000000000000000000000000000\n2024-01-04,",
      16, &lines, &delimiter);
  EXPECT_EQ(delimiter, ',');
  EXPECT_EQ(rows, (Rows{{"date", "close"},
                        {"2024-01-02", "10.5"},
                        {"2024-01-03", "11.25000000000000000000000000000000"},
                        {"2024-01-04", ""}}));
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 5, 6}));
}

TEST(CsvReader, QuotedFieldsAndTabs) {
  char delimiter = 0;
  EXPECT_EQ(readAll("a\tb\n\"x\ty\"\t\"say \"\"hi\"\"\"\n", 16, nullptr, &delimiter),
            (Rows{{"a", "b"}, {"x\ty", "say \"hi\""}}));
  // A tab in the first line makes the tab the delimiter, and a tab inside quotes stays part of its
  // field.
  EXPECT_EQ(delimiter, '\t');
  // An unclosed quote runs to the end of the line and marks the record malformed; text after a
  // closing quote, the y here, is dropped and also marks the record.
  EXPECT_EQ(readAll("a,b\n\"1,5\",2\n\"open,3\n\"x\"y,4\n"),
            (Rows{{"a", "b"}, {"1,5", "2"}, {"!", "open,3"}, {"!", "x", "4"}}));
}

TEST(CsvValues, DecimalsAreCorrectlyRoundedAtAnyScale) {
  struct Case {
    const char* text;
    int scale;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"12", 0, 12.0},         {"-3.5", 0, -3.5},        {" +.5 ", 0, 0.5},          {"1.2e3", 0, 1200.0},
      {"10.2300", 3, 10230.0}, {"0.05", 0, 0.05},        {"1e-2", 2, 1.0},           {"00012.50", 0, 12.5},
      {"", 0, std::nullopt},   {"abc", 0, std::nullopt}, {"1.2.3", 0, std::nullopt}, {"12元", 0, std::nullopt},
      {"-", 0, std::nullopt},  {"1e", 0, std::nullopt},  {"nan", 0, std::nullopt},
  };
  // The scale multiplies by a power of ten: "10.2300" at 3 gives 10230 and "1e-2" at 2 gives 1.
  // Surrounding spaces and a leading + are accepted; a trailing unit, a lone sign, an exponent
  // without digits and nan are refused.
  for (const Case& c : cases) EXPECT_EQ(parseDecimal(c.text, c.scale), c.value) << c.text;
  // The same amount in yuan and in thousands gives the same double, also past 2^53 digits.
  EXPECT_EQ(parseDecimal("1234567.89", -3), parseDecimal("1234.56789"));
  EXPECT_EQ(parseDecimal("1234567.8900", -3), parseDecimal("1234.56789"));
  EXPECT_EQ(parseDecimal("98765432109876543210.5", -3), parseDecimal("98765432109876543.2105"));
  EXPECT_EQ(parseDecimal("1234500", -2), 12345.0);
}

TEST(CsvValues, DatesAndTimes) {
  auto date = [](const char* text) {
    auto d = parseDate(text);
    return d ? d->year * 10000 + d->month * 100 + d->day : 0;
  };
  // Separators may be -, / or . or absent, but one date must use one kind. A midnight time is
  // tolerated, years before 1970 are refused, and February 29 needs a leap year.
  EXPECT_EQ(date("2024-01-05"), 20240105);
  EXPECT_EQ(date("2024/1/5"), 20240105);
  EXPECT_EQ(date("20240105"), 20240105);
  EXPECT_EQ(date("2024.01.05 00:00:00"), 20240105);
  EXPECT_EQ(date("2024-02-29"), 20240229);
  EXPECT_EQ(date("2023-02-29"), 0);
  EXPECT_EQ(date("2024-13-01"), 0);
  EXPECT_EQ(date("2024-01-05 09:30"), 0) << "a daily date with a time of day is not a date";
  EXPECT_EQ(date("2024-01/05"), 0);
  EXPECT_EQ(date("1969-12-31"), 0);

  auto at = [](const char* text) {
    auto t = parseDateTime(text);
    // Packs the result as yyyymmddhhmm, so 2024-01-05 09:35 gives 202401050935.
    return t ? static_cast<long long>(t->date.year * 10000 + t->date.month * 100 + t->date.day) * 10000 +
                   t->minuteOfDay / 60 * 100 + t->minuteOfDay % 60
             : 0LL;
  };
  EXPECT_EQ(at("2024-01-05 09:35:00"), 202401050935LL);
  EXPECT_EQ(at("2024-01-05T9:35"), 202401050935LL);
  // Seventeen digits carry seconds and milliseconds after the minute.
  EXPECT_EQ(at("20240105093500000"), 202401050935LL) << "baostock's time";
  EXPECT_EQ(at("202401051500"), 202401051500LL);
  EXPECT_EQ(at("2024-01-05"), 0LL);
  // 24:00 is out of range, and a date alone is not a date-time.
  EXPECT_EQ(at("2024-01-05 24:00"), 0LL);
  EXPECT_EQ(parseMinuteOfDay("13:05"), 13 * 60 + 5);
  EXPECT_EQ(parseMinuteOfDay("1305"), 13 * 60 + 5);
  EXPECT_EQ(parseMinuteOfDay("13:5"), std::nullopt);

  // marketMidnightOf on a CivilDate must agree with the three-number form, including a leap day
  // and 1970-01-01.
  for (CivilDate d : {CivilDate{1970, 1, 1}, CivilDate{2000, 2, 29}, CivilDate{2024, 12, 31}})
    EXPECT_EQ(marketMidnightOf(d), marketMidnight(d.year, d.month, d.day));
}

TEST(StockCodeForm, EveryFormAndTheUsualMarkets) {
  struct Case {
    const char* text;
    std::optional<StockId> id;
  };
  const Case cases[] = {
      {"600000", 0x600000},        {"sh600000", 0x600000},  {"SH600000", 0x600000},    {"sh.600000", 0x600000},
      {"600000.SH", 0x600000},     {"000001", 0x1000001},   {"300750", 0x1300750},     {"900901", 0x900901},
      {"200002", 0x1200002},       {"sh000001", 0x000001},  {"399001.SZ", 0x1399001},  {"000300.SH", 0x000300},
      {"sz.000001", 0x1000001},    {"SH1A0001", 0x1A0001},  {"1A0001", std::nullopt},  {"430047", std::nullopt},
      {"bj430047", std::nullopt},  {"60000", std::nullopt}, {"6000001", std::nullopt}, {"sh60000x", std::nullopt}, {"sb400041", 0x2400041},
      {"600000.SS", std::nullopt}, {"", std::nullopt},
  };
  // A bare six-digit code picks a market by its first digit: 6 and 9 stay below 0x1000000, while
  // 0, 2 and 3 get 0x1000000 added. 430047 has no default market and needs one given. Prefixes and
  // .SH/.SZ suffixes override, so sh000001 is 0x000001. bj and .SS are refused, and sb maps into
  // 0x2000000.
  for (const Case& c : cases) EXPECT_EQ(parseImportCode(c.text), c.id) << c.text;
  EXPECT_EQ(parseImportCode("000001", Market::SH), 0x000001u) << "--market sh for a bare index code";
  EXPECT_EQ(parseImportCode("430047", Market::SZ), 0x1430047u);
  // The code is read from the file's base name, ignoring the folder, a .SH suffix and the
  // extension.
  EXPECT_EQ(stockOfFileName("data/600000.csv"), 0x600000u);
  EXPECT_EQ(stockOfFileName("/x/y/SZ000001.txt"), 0x1000001u);
  EXPECT_EQ(stockOfFileName("600000.SH.csv"), 0x600000u);
  EXPECT_EQ(stockOfFileName("daily.csv"), std::nullopt);
}

}  // namespace
}  // namespace ostrel
