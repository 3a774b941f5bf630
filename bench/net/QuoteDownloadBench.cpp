// Downloads of large zlib replies over loopback through QuoteService::request, against
// inflating the same bodies in memory. Prints the throughput ratio at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "net/Inflate.h"
#include "net/QuoteService.h"
#include "net/RequestCodes.h"
#include "server/quote/QuoteServer.h"

namespace {

using namespace ostrel;

// Daily-bar-like records: 32 bytes each, prices drifting slowly, so the body compresses
// about as well as real market data.
std::vector<std::uint8_t> barBody(std::size_t bytes) {
  std::vector<std::uint8_t> body(bytes);
  std::uint32_t time = 1000000000, price = 10000, seed = 1;
  for (std::size_t at = 0; at + 32 <= bytes; at += 32) {
    seed = seed * 1664525 + 1013904223;
    price += (seed >> 28) % 7 - 3;
    time += 86400;
    const std::uint32_t fields[8] = {time, price, price + (seed >> 29), price - (seed >> 30), price + 1,
                                     (seed >> 8) & 0xFFFFF, (seed >> 4) & 0xFFFFFF, 0};
    std::memcpy(&body[at], fields, sizeof fields);
  }
  return body;
}

struct Bodies {
  std::vector<std::uint8_t> plain;
  std::shared_ptr<const std::vector<std::uint8_t>> packed;
};

const Bodies& bodies(std::size_t bytes) {
  static std::map<std::size_t, Bodies> cache;
  auto& entry = cache[bytes];
  if (entry.plain.empty()) {
    entry.plain = barBody(bytes);
    uLongf length = compressBound(entry.plain.size());
    std::vector<std::uint8_t> packed(length);
    compress(packed.data(), &length, entry.plain.data(), entry.plain.size());
    packed.resize(length);
    entry.packed = std::make_shared<const std::vector<std::uint8_t>>(std::move(packed));
  }
  return entry;
}

void BM_InflateInMemory(benchmark::State& state) {
  const Bodies& b = bodies(static_cast<std::size_t>(state.range(0)));
  ByteBuffer target;
  for (auto _ : state) {
    target.clear();
    target.appendU32(0);
    target.appendU32(0);
    if (!inflateZlib(b.packed->data(), b.packed->size(), target)) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.plain.size()));
}

void BM_DownloadOverLoopback(benchmark::State& state) {
  const Bodies& b = bodies(static_cast<std::size_t>(state.range(0)));
  QuoteServer server;
  server.setHandler(REQ_DAY_BARS, [packed = b.packed](const RequestHeader& r) {
    return std::optional(QuoteReply::encoded(kEncodingZlib, r.begin, r.end, packed));
  });
  if (!server.start(0)) {
    state.SkipWithError("server did not start");
    return;
  }
  QuoteService service("127.0.0.1", server.port(), 1);
  ByteBuffer target;
  for (auto _ : state) {
    if (!service.request(REQ_DAY_BARS, 0x1600000, 0, 0, target) || target.size() != b.plain.size() + 8) {
      state.SkipWithError("download failed");
      break;
    }
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.plain.size()));
  state.counters["wire_bytes"] = static_cast<double>(b.packed->size());
}

BENCHMARK(BM_InflateInMemory)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadOverLoopback)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's throughput so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark, otherwise the single run.
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        rates[name] = it->second;
        medians.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
        rates[name] = it->second;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"1048576", "8388608"}) {
    const auto inflate = reporter.rates.find(std::string("BM_InflateInMemory/") + size + "/real_time");
    const auto download = reporter.rates.find(std::string("BM_DownloadOverLoopback/") + size + "/real_time");
    if (inflate != reporter.rates.end() && download != reporter.rates.end() && inflate->second > 0) {
      std::printf("download / in-memory inflate, %s-byte bodies: %.2f\n", size, download->second / inflate->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
