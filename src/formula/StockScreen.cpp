/*
 * Runs one formula over many stocks on a pool of threads and collects each stock's newest signal.
 * screenStocks binds the formula once on a probe instance to find the chosen line and fail early.
 * It then shares one ScreenShared among the workers. Each worker claims stock indexes from an
 * atomic counter, fills the bars through the source, computes on its own instance and keeps its
 * hits locally. Workers append their hits under one mutex, and the caller reads the merged hits
 * and count only after every worker has returned, then sorts them.
 */
#include "formula/StockScreen.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>

#include "formula/FormulaEngine.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

constexpr char kLineNumberMark = '#';

// One thread's share: take the next stock until none is left.
struct ScreenShared {
  ScreenShared(const std::vector<ScreenStock>& s, const ScreenRequest& r, const ScreenSource& src,
               const FormulaEngine& e, int line)
      : stocks(s), request(r), source(src), engine(e), lineIndex(line) {}

  const std::vector<ScreenStock>& stocks;
  const ScreenRequest& request;
  const ScreenSource& source;
  const FormulaEngine& engine;
  int lineIndex;
  // The index of the next unclaimed stock; fetch_add hands each index to exactly one worker.
  std::atomic<std::size_t> next{0};
  // Stocks whose formula computed, whether or not they gave a signal.
  std::atomic<std::size_t> screened{0};
  std::mutex hitsMutex;
  std::vector<ScreenHit> hits;
};

void screenWorker(ScreenShared& shared) {
  // A separate instance per worker keeps per-stock computation state out of the other threads;
  // only the engine and the read-only inputs are shared.
  auto instance = shared.engine.create(nullptr);
  instance->bind(shared.request.formula);
  std::vector<KBar> bars;
  std::vector<ScreenHit> found;
  for (;;) {
    // Relaxed order is enough because the counter only divides the work; the results are published
    // by the mutex and by the threads finishing.
    const std::size_t k = shared.next.fetch_add(1, std::memory_order_relaxed);
    if (k >= shared.stocks.size()) break;
    const ScreenStock& stock = shared.stocks[k];
    // The vector is reused across stocks to keep its capacity, and clearing it gives the source an
    // empty vector each time.
    bars.clear();
    FormulaData data;
    if (!shared.source(stock.id, bars, data) || bars.empty()) continue;
    // Set after the source returns, so it always points at this worker's vector whatever the
    // source left in data.
    data.bars = &bars;
    instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
    // Forces a recompute, since the instance still holds the previous stock's results.
    instance->invalidate();
    if (!instance->compute()) continue;
    shared.screened.fetch_add(1, std::memory_order_relaxed);
    const auto& lines = instance->lines();
    // Checked per stock because the index came from the probe's lines; a stock whose run yields
    // fewer lines gives no hit.
    if (shared.lineIndex < 0 || static_cast<std::size_t>(shared.lineIndex) >= lines.size()) continue;
    if (auto signal = newestSignal(lines[shared.lineIndex], bars.size(), shared.request.within))
      found.push_back(ScreenHit{stock.id, stock.name, bars[signal->bar].time, signal->value});
  }
  // Hits are merged once per worker rather than once per hit.
  std::lock_guard lock(shared.hitsMutex);
  shared.hits.insert(shared.hits.end(), found.begin(), found.end());
}

// A series gives its value at the bar unless the bar is past its end or holds INVALID; any other
// value is converted to a real and counts the same on every bar. On failure valid is false and 0
// is returned.
float valueAt(const Value& v, std::size_t bar, bool& valid) {
  valid = false;
  if (v.isSeries()) {
    const Series s = v.asSeries();
    if (bar >= s.length || s.data[bar] == INVALID) return 0;
    valid = true;
    return s.data[bar];
  }
  auto number = changeType(v, ValueType::Real);
  if (!number) return 0;
  valid = true;
  return static_cast<float>(number->asReal());
}

}  // namespace

int findScreenLine(const std::vector<FormulaLine>& lines, const std::string& selector) {
  int drawnNumber = 0;
  int wanted = 0;
  if (!selector.empty() && selector.front() == kLineNumberMark) {
    const auto* first = selector.data() + 1;
    const auto* last = selector.data() + selector.size();
    auto [end, ec] = std::from_chars(first, last, wanted);
    // Malformed counts such as "#0", "#2x" or "#" leave wanted at 0, which matches no line number,
    // though the selector may still match a line by its name.
    if (ec != std::errc() || end != last || wanted < 1) wanted = 0;
  }
  const std::u16string name = utf8ToUtf16(selector);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].hidden) continue;
    // Only drawn lines are numbered: with lines [hidden, A, B], "#2" selects B at index 2.
    ++drawnNumber;
    if (selector.empty() || drawnNumber == wanted || (!name.empty() && lines[i].name == name)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<LineSignal> newestSignal(const FormulaLine& line, std::size_t barCount, int within) {
  if (line.values.empty() || barCount == 0 || within < 1) return std::nullopt;
  // With 100 bars and within 3, oldest is 97, so bars 99, 98 and 97 are checked newest first; a
  // within larger than the bar count checks every bar.
  const std::size_t oldest = barCount > static_cast<std::size_t>(within) ? barCount - within : 0;
  for (std::size_t bar = barCount; bar-- > oldest;) {
    bool valid = false;
    // Only the line's first value is examined.
    const float v = valueAt(line.values.front(), bar, valid);
    if (valid && v != 0) return LineSignal{bar, v};
  }
  return std::nullopt;
}

ScreenResult screenStocks(const std::vector<ScreenStock>& stocks, const ScreenRequest& request,
                          const ScreenSource& source) {
  ScreenResult result;
  FormulaEngine engine;
  // The lines of a formula are known from binding alone, so a wrong line name fails here
  // instead of once per stock.
  auto probe = engine.create(nullptr);
  if (!probe->bind(request.formula)) {
    result.error = "the formula has no statement";
    return result;
  }
  const int lineIndex = findScreenLine(probe->lines(), request.line);
  if (lineIndex < 0) {
    result.error = request.line.empty() ? "the formula draws no line" : "the formula draws no line \"" + request.line + "\"";
    return result;
  }
  ScreenShared shared{stocks, request, source, engine, lineIndex};
  // hardware_concurrency may report 0, hence the floor of one thread.
  unsigned threads = request.threads != 0 ? request.threads : std::max(1u, std::thread::hardware_concurrency());
  // No more threads than stocks: 8 threads for 3 stocks become 3, and an empty stock list still
  // runs one worker, which finds nothing.
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, stocks.size())));
  if (threads == 1) {
    // A single worker runs on the calling thread without a pool.
    screenWorker(shared);
  } else {
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    // The jthreads join when pool leaves this block, so the reads of shared below see every
    // worker's results.
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back([&shared] { screenWorker(shared); });
  }
  result.ok = true;
  result.screened = shared.screened.load();
  result.hits = std::move(shared.hits);
  // Newest signal time first, equal times by ascending stock id, so the order does not depend on
  // thread timing.
  std::sort(result.hits.begin(), result.hits.end(), [](const ScreenHit& a, const ScreenHit& b) {
    return a.time != b.time ? a.time > b.time : a.id < b.id;
  });
  return result;
}

}  // namespace ostrel
