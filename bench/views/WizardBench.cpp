// One keyboard-wizard keystroke, that is the match list rebuilt for the typed text over
// the index of 5000 stocks, 300 formulas, the quick commands and 200 blocks, against a
// plain scan that only finds which keys contain the text.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "MarketFixture.h"
#include "views/lists/KeyboardWizard.h"

namespace ostrel {
namespace {

// What the user has typed after the keystroke: a digit, a code prefix, initials.
const char* const kTyped[] = {"6", "600", "6001234", "Z", "ZG", "ZGYH", "96"};

struct WizardFixture {
  bench::MarketFixture market;
  WizardIndex index;
  std::vector<std::string> keys;

  WizardFixture() {
    CodeList codes;
    codes.load(market.tree().codeListPath());
    std::vector<WizardEntry> entries = stockEntries(codes);
    for (int id = 1; id <= bench::kMarketFormulas; ++id) {
      char number[16], name[16];
      std::snprintf(number, sizeof number, "%02d", id);
      std::snprintf(name, sizeof name, "F%c%c%d", 'A' + id % 26, 'A' + id / 26 % 26, id);
      entries.push_back({number, std::string(number) + " 指标-指标", id | kWizardFormulaBit});
      entries.push_back({name, std::string(name) + " 指标-指标", id | kWizardFormulaBit});
    }
    for (const std::vector<WizardEntry>& more : {quickCommandEntries(), blockEntries(market.blocks())})
      entries.insert(entries.end(), more.begin(), more.end());
    index = WizardIndex(std::move(entries));
    for (const WizardEntry& entry : index.entries()) keys.push_back(entry.key);
  }
};

WizardFixture& fixture() {
  static WizardFixture f;
  return f;
}

void BM_WizardKeystroke(benchmark::State& state) {
  WizardFixture& f = fixture();
  const std::string typed = kTyped[state.range(0)];
  KeyboardWizard before(&f.index, nullptr);
  for (char c : typed.substr(0, typed.size() - 1)) before.type(c);
  std::size_t matches = 0;
  for (auto _ : state) {
    // The state before the keystroke (a copy of at most a few thousand pointers), then the
    // keystroke itself.
    KeyboardWizard wizard = before;
    wizard.type(typed.back());
    matches = wizard.matches().size();
    benchmark::DoNotOptimize(wizard.matches().data());
  }
  state.SetLabel(typed + ": " + std::to_string(matches) + " matches of " + std::to_string(f.keys.size()));
}

void BM_PlainSubstringScan(benchmark::State& state) {
  WizardFixture& f = fixture();
  const std::string typed = kTyped[state.range(0)];
  std::vector<std::uint32_t> found;
  for (auto _ : state) {
    found.clear();
    for (std::size_t i = 0; i < f.keys.size(); ++i)
      if (f.keys[i].find(typed) != std::string::npos) found.push_back(static_cast<std::uint32_t>(i));
    benchmark::DoNotOptimize(found.data());
  }
  state.SetLabel(typed + ": " + std::to_string(found.size()) + " matches of " + std::to_string(f.keys.size()));
}

BENCHMARK(BM_WizardKeystroke)->DenseRange(0, std::size(kTyped) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSubstringScan)->DenseRange(0, std::size(kTyped) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
