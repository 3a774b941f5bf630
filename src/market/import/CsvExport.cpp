#include "market/import/CsvExport.h"

#include <charconv>

#include "market/import/ImportRows.h"

namespace ostrel {
namespace {

constexpr double kYuanPerThousand = 1000.0;

// The shortest text that reads back to the same value, without an exponent, so that a
// spreadsheet shows the amount as written.
template <class Number>
void appendNumber(std::string& out, Number value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error == std::errc{}) out.append(text, end);
}

}  // namespace

std::string barCsvHeader(SeriesKind kind) {
  return kind == SeriesKind::Day ? "code,date,open,high,low,close,volume,amount\n"
                                 : "code,datetime,open,high,low,close,volume,amount\n";
}

void appendBarCsv(std::string& out, StockId id, SeriesKind kind, const KBar& bar) {
  out += marketLettersText(id);
  out += codeText(id);
  out += ',';
  out += barTimeText(bar.time, kind != SeriesKind::Day);
  for (float value : {bar.open, bar.high, bar.low, bar.close, bar.volume}) {
    out += ',';
    appendNumber(out, value);
  }
  out += ',';
  // A float times 1000 is exact in a double.
  appendNumber(out, static_cast<double>(bar.amount) * kYuanPerThousand);
  out += '\n';
}

}  // namespace ostrel
