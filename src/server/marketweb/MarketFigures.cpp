/*
 * Derives what the web pages show of a stock: its daily bars extended by a traded quote of a new
 * day, each day's amount split into estimated inflow and outflow, the session change, stock lookup
 * from query text, and number and date text. flowDays builds on barsWithToday, so the live session
 * counts as one flow day.
 */
#include "server/marketweb/MarketFigures.h"

#include <charconv>
#include <cstdio>

#include "market/MarketTime.h"
#include "platform/TextCodec.h"

namespace ostrel {

std::vector<KBar> barsWithToday(const MarketStock& stock) {
  std::vector<KBar> bars = stock.bars();
  if (stock.quote && stock.quote->volume > 0 && stock.quote->last > 0) {
    const QuoteTableRow& q = *stock.quote;
    // Only a quote of a new date is appended. When the stored bars already end on the quote's day,
    // they are left as they are, so that day is never counted twice.
    if (bars.empty() || dateKey(bars.back().time) != dateKey(q.time)) {
      bars.push_back(KBar{q.time, q.open, q.high, q.low, q.last, q.volume, q.amount});
    }
  }
  return bars;
}

std::vector<FlowDay> flowDays(const MarketStock& stock, int days) {
  const std::vector<KBar> bars = barsWithToday(stock);
  std::vector<FlowDay> out;
  // Keeps the newest `days` bars: with 30 bars and days 20 the loop starts at index 10. With fewer
  // bars than days, all of them are used.
  const std::size_t first = bars.size() > static_cast<std::size_t>(days) ? bars.size() - days : 0;
  for (std::size_t i = first; i < bars.size(); ++i) {
    const KBar& bar = bars[i];
    FlowDay day;
    day.time = bar.time;
    day.close = bar.close;
    const float before = i > 0 ? bars[i - 1].close : bar.open;
    day.change = before > 0 ? (bar.close - before) * 100.0f / before : 0.0f;
    day.amount = bar.amount;
    const float range = bar.high - bar.low;
    // A day without a range splits by its direction.
    const double upShare = range > 0 ? (bar.close - bar.low) / range : bar.close > before ? 1.0 : bar.close < before ? 0.0 : 0.5;
    day.inflow = bar.amount * upShare;
    day.outflow = bar.amount - day.inflow;
    out.push_back(day);
  }
  return out;
}

std::optional<float> changePercent(const MarketStock& stock) {
  if (!stock.quote || !(stock.quote->last > 0) || !(stock.quote->previousClose > 0)) return std::nullopt;
  return (stock.quote->last - stock.quote->previousClose) * 100.0f / stock.quote->previousClose;
}

const MarketStock* stockByMarketCode(const MarketSnapshot& market, const std::string& m, const std::string& c) {
  int number = -1;
  const auto [end, ec] = std::from_chars(m.data(), m.data() + m.size(), number);
  // Accepts only a whole decimal market number from 0 to 2. Empty text, trailing characters or
  // other values give nullptr before any code is looked up.
  if (m.empty() || ec != std::errc{} || end != m.data() + m.size() || number < 0 || number > 2) return nullptr;
  const auto id = makeStockId(static_cast<Market>(number), c);
  return id ? market.find(*id) : nullptr;
}

const MarketStock* stockById(const MarketSnapshot& market, const std::string& text) {
  StockId id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return nullptr;
  return market.find(id);
}

std::string nameOf(const MarketStock& stock) { return gbkToUtf8(stock.name); }

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Amounts are in thousands of yuan, so dividing by ten gives units of ten thousand: 1234 becomes
// 123.40.
std::string tenThousands(double thousands) { return fixed(thousands / 10.0, 2); }

std::string dateText(std::int32_t time) {
  // Market-local (UTC+8) whatever the server machine's time zone.
  const int key = dateKey(time);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", key / 10000, key / 100 % 100, key % 100);
  return text;
}

}  // namespace ostrel
