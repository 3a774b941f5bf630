/*
 * Computes the binary ranking lists and the price runs they use. rankingRecords gives each stock a
 * measure: for type 1, the length and size of its price run; otherwise, a quote value from
 * measureOf. It sorts the candidates and takes up to kRankingListLength as the top list, then as
 * the bottom list. appendRecord encodes each entry together with the stock's quote. Ties fall back
 * to stock id, so equal data always yields the same bytes.
 */
#include "server/analysis/Rankings.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "market/MarketTime.h"
#include "market/QuoteObject.h"

namespace ostrel {
namespace {

constexpr int kVolumeRatioDays = 5;
constexpr double kThousandths = 1000.0;
constexpr std::int16_t kTop = 1;
constexpr std::int16_t kBottom = -1;

// A candidate of a list: its measure, the values the record carries and the stock.
struct Entry {
  const MarketStock* stock;
  double measure;
  PriceRun run;
  float ratio = 0;
};

std::uint32_t thousandths(float v) { return static_cast<std::uint32_t>(std::lround(std::max(0.0f, v) * kThousandths)); }

// The fields a type's layout does not hold are left out by the codec.
void appendRecord(std::vector<std::uint8_t>& out, int type, const Entry& e, std::int16_t direction) {
  // A stock with no quote encodes zeros for price, volume and amount.
  const QuoteTableRow q = e.stock->quote.value_or(QuoteTableRow{});
  RankingRecord r;
  r.id = e.stock->id;
  r.marketLetters = marketLetters(e.stock->id);
  r.code = codeText(e.stock->id);
  r.name = e.stock->name;
  r.days = e.run.days;
  r.priceThousandths = thousandths(e.run.last);
  r.changeThousandths = static_cast<std::int32_t>(std::lround(e.run.change * kThousandths));
  r.price = q.last;
  r.volume = q.volume;
  // The list's measure goes into this field for every type, so a volume list writes the volume
  // here.
  r.changePercent = static_cast<float>(e.measure);
  r.amount = q.amount;
  r.volumeRatio = e.ratio;
  r.direction = direction;
  const std::vector<std::uint8_t> bytes = encodeRankingRecord(type, r);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

bool traded(const MarketStock& s) { return s.quote && s.quote->last > 0 && s.quote->volume > 0; }

// The measure of a traded stock for the list, or nothing when it has none.
std::optional<double> measureOf(int type, const MarketStock& s, Entry& e) {
  // Only stocks with a quote, a positive last price and positive volume get a measure.
  if (!traded(s)) return std::nullopt;
  const QuoteTableRow& q = *s.quote;
  switch (type) {
    case 3:
      if (!(q.previousClose > 0)) return std::nullopt;
      // For example, last 11 and previous close 10 give 10, a percentage.
      return (static_cast<double>(q.last) - q.previousClose) / q.previousClose * 100.0;
    case 5: return q.last;
    case 7: return q.volume;
    case 9: return q.amount;
    case 11: {
      QuoteSnapshot snapshot{};
      snapshot.time = q.time;
      snapshot.volume = q.volume;
      const auto ratio = volumeRatio(snapshot, s.bars(), kVolumeRatioDays);
      if (!ratio) return std::nullopt;
      // Kept on the entry so that appendRecord writes the ratio into the record.
      e.ratio = *ratio;
      return *ratio;
    }
    default: return std::nullopt;
  }
}

// Largest first; equal measures in stock-id order, so a list is the same at every request.
void sortDescending(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.measure != b.measure ? a.measure > b.measure : a.stock->id < b.stock->id;
  });
}
void sortAscending(std::vector<Entry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.measure != b.measure ? a.measure < b.measure : a.stock->id < b.stock->id;
  });
}

void appendFirst(std::vector<std::uint8_t>& out, int type, const std::vector<Entry>& entries, std::int16_t direction) {
  for (std::size_t i = 0; i < entries.size() && i < kRankingListLength; ++i)
    appendRecord(out, type, entries[i], direction);
}

}  // namespace

PriceRun priceRun(const MarketStock& stock) {
  std::vector<float> closes;
  closes.reserve(stock.bars().size() + 1);
  for (const KBar& bar : stock.bars()) closes.push_back(bar.close);
  // The quote joins the closes only when it traded on a later date than the newest stored bar, so
  // one day is never counted twice.
  if (stock.quote && stock.quote->last > 0 && stock.quote->volume > 0 &&
      (stock.bars().empty() || dateKey(stock.quote->time) > dateKey(stock.bars().back().time)))
    closes.push_back(stock.quote->last);
  PriceRun run;
  // Fewer than two closes, or a flat last step, leave days at 0, which the type 1 list skips.
  if (closes.size() < 2) return run;
  const std::size_t n = closes.size();
  run.last = closes.back();
  run.rising = closes[n - 1] > closes[n - 2];
  const bool falling = closes[n - 1] < closes[n - 2];
  if (!run.rising && !falling) return run;
  std::size_t i = n - 1;
  while (i > 0 && (run.rising ? closes[i] > closes[i - 1] : closes[i] < closes[i - 1])) --i;
  run.days = static_cast<int>(n - 1 - i);
  run.change = closes.back() - closes[i];
  return run;
}

std::optional<std::vector<std::uint8_t>> rankingRecords(int type, const MarketSnapshot& market) {
  if (rankingRecordSize(type) == 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  if (type == 1) {
    std::vector<Entry> rising, falling;
    for (const MarketStock& s : market.stocks) {
      const PriceRun run = priceRun(s);
      if (run.days == 0) continue;
      // Longer runs first; among equal runs the larger move.
      const double measure = run.days * 1e6 + std::fabs(run.change / std::max(run.last - run.change, 0.01f)) * 1e3;
      (run.rising ? rising : falling).push_back(Entry{&s, measure, run});
    }
    sortDescending(rising);
    // Falling runs also sort largest measure first, so the longest falls lead the bottom list.
    sortDescending(falling);
    appendFirst(out, type, rising, kTop);
    appendFirst(out, type, falling, kBottom);
    return out;
  }
  std::vector<Entry> entries;
  for (const MarketStock& s : market.stocks) {
    Entry e{&s, 0, {}};
    if (auto m = measureOf(type, s, e)) {
      e.measure = *m;
      entries.push_back(e);
    }
  }
  sortDescending(entries);
  appendFirst(out, type, entries, kTop);
  // The same entries are re-sorted smallest first; with fewer than twice kRankingListLength
  // candidates, the two lists share stocks.
  sortAscending(entries);
  appendFirst(out, type, entries, kBottom);
  return out;
}

}  // namespace ostrel
