// The results of every formula of a formula set, and of built-in calls with unusual
// arguments, over odd bars (INVALID, NaN, signed zeros, infinities, huge and tiny
// values mixed into random walks, and very short data), reduced to one hash per formula. A speed change of the engine must leave every hash as
// it was:
//
//   formula_output_hash [FORMULA_DIR] > now.txt          print the hashes
//   formula_output_hash [FORMULA_DIR] --check FILE        compare with FILE, exit 1 on a change
//   formula_output_hash [FORMULA_DIR] --errors            also list failing lines on stderr
//
// A hash covers the bits of every collected value of every line (series element by
// element, scalars by type and bits), which lines failed, and the value range.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formula/FormulaEngine.h"
#include "formula/FormulaSetSource.h"

namespace {

using namespace ostrel;

// FNV-1a over 64 bits.
class Hash {
 public:
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= b[i];
      h_ *= 1099511628211ull;
    }
  }
  template <class T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

void addValue(Hash& h, const Value& v) {
  h.add(static_cast<int>(v.type()));
  switch (v.type()) {
    case ValueType::Integer: h.add(v.asInteger()); break;
    case ValueType::Real: h.add(v.asReal()); break;
    case ValueType::Boolean: h.add(v.asBoolean()); break;
    case ValueType::String: h.bytes(v.asString().data(), v.asString().size() * sizeof(char16_t)); break;
    case ValueType::Date: h.add(v.asDate()); break;
    case ValueType::Error: h.add(v.asError()); break;
    case ValueType::Series: {
      const Series s = v.asSeries();
      h.add(s.length);
      h.bytes(s.data, s.length * sizeof(float));
      break;
    }
    case ValueType::Empty: break;
  }
}

std::uint32_t nextRandom(std::uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

std::vector<KBar> walk(std::size_t n, std::uint32_t seed) {
  std::vector<KBar> out(n);
  double price = 20;
  for (std::size_t i = 0; i < n; ++i) {
    price *= 1 + (static_cast<double>(nextRandom(seed) % 2001) - 1000) / 20000.0;
    const float c = static_cast<float>(price);
    const float spread = static_cast<float>(nextRandom(seed) % 50) / 1000.0f;
    out[i] = KBar{static_cast<std::int32_t>(1000000000 + i * 86400), c * (1 - spread / 2), c * (1 + spread),
                  c * (1 - spread), c, 1000.0f + static_cast<float>(nextRandom(seed) % 5000),
                  c * 1000};
    // Flat bars and repeated closes, for ties and zero ranges.
    if (nextRandom(seed) % 23 == 0) out[i].high = out[i].low = out[i].open = out[i].close;
    if (i > 0 && nextRandom(seed) % 19 == 0) out[i].close = out[i - 1].close;
  }
  return out;
}

// Odd values in one field in roughly one bar of every `every`.
void sprinkle(std::vector<KBar>& bars, std::uint32_t seed, std::uint32_t every) {
  const float odd[] = {INVALID,
                       std::numeric_limits<float>::quiet_NaN(),
                       -std::numeric_limits<float>::quiet_NaN(),
                       0.0f,
                       -0.0f,
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       3.0e38f,
                       -3.0e38f,
                       1.0e-40f,
                       -1.0e6f + 1.0f,
                       1.0e6f,
                       -5.0f};
  for (auto& b : bars) {
    if (nextRandom(seed) % every != 0) continue;
    float* fields[] = {&b.open, &b.high, &b.low, &b.close, &b.volume, &b.amount};
    *fields[nextRandom(seed) % 6] = odd[nextRandom(seed) % std::size(odd)];
  }
}

// Every bar INVALID from some point on, and whole runs of one odd value.
void runs(std::vector<KBar>& bars, std::uint32_t seed) {
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const std::uint32_t r = nextRandom(seed) % 100;
    if (i % 200 < 30) bars[i].close = bars[i].high = bars[i].low = bars[i].open = INVALID;
    else if (i % 200 < 40) bars[i].close = 0.0f;
    else if (r == 0) bars[i].volume = 0.0f;
  }
}

std::vector<std::pair<std::string, std::vector<KBar>>> barSets() {
  std::vector<std::pair<std::string, std::vector<KBar>>> sets;
  sets.emplace_back("walk", walk(1500, 11));
  auto odd = walk(1500, 12);
  sprinkle(odd, 13, 7);
  sets.emplace_back("odd", odd);
  auto dense = walk(700, 14);
  sprinkle(dense, 15, 2);
  sets.emplace_back("dense", dense);
  auto gaps = walk(900, 16);
  runs(gaps, 17);
  sets.emplace_back("runs", gaps);
  for (std::size_t n : {1, 2, 3, 5, 9, 26}) {
    auto shortBars = walk(n, 18 + static_cast<std::uint32_t>(n));
    sprinkle(shortBars, 19, 3);
    sets.emplace_back("short" + std::to_string(n), shortBars);
  }
  return sets;
}

// Built-in calls with the arguments the default set never uses: zero, negative, huge and
// series periods, weights equal to the period, scalars where series are usual.
const char16_t* const kProbes[] = {
    u"A:SMA(C,0,1);B:SMA(C,1,1);D:SMA(C,3,3);E:SMA(C,-2,1);F:SMA(C,5,0);G:SMA(C,2.9,1.7);",
    u"A:EMA(C,0);B:EMA(C,-1);D:EMA(C,1);E:EMA(C,2.5);F:EXPMA(V,100000);G:EXPMEMA(C,1000000000);",
    u"A:MA(C,0);B:MA(C,1);D:MA(C,-3);E:MA(C,100000);F:MA(C,BARSCOUNT(C)/50);G:MA(C,3.7);",
    u"A:STD(C,0);B:STD(C,1);D:STD(C,2);E:STD(C,-1);F:STD(C,100000);G:STD(V,7);",
    u"A:HHV(C,0);B:LLV(C,0);D:HHV(C,1);E:LLV(L,-4);F:HHV(H,100000);G:LLV(L,BARSCOUNT(C)/40);",
    u"A:REF(C,0);B:REF(C,-2);D:REF(C,100000);E:REF(C,BARSCOUNT(C)/7);F:REF(5,C);G:REF(C,1.9);",
    u"A:DMA(C,0.5);B:DMA(C,V/10000);D:SUM(C,0);E:SUM(C,3);F:SUM(C,-1);G:SUM(C,BARSCOUNT(C)/9);",
    u"A:MAX(C-REF(C,1),0);B:ABS(C-REF(C,1));D:MIN(C,O);E:MAX(3,C);F:IF(C>O,C,O);G:CROSS(C,MA(C,5));",
    u"A:C/0;B:-C;D:C*2-O/3;E:(C>O) AND (H<=L);F:C=O;G:5=C;H:C<>O OR C>=H;I:NOT(C);",
};

std::string asciiName(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 && c > 0x20 ? static_cast<char>(c) : '_');
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string directory = "data/formulas";
  const char* checkFile = nullptr;
  bool listErrors = false;
  int dumpId = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) checkFile = argv[++i];
    else if (std::strcmp(argv[i], "--errors") == 0) listErrors = true;
    else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) dumpId = std::atoi(argv[++i]);
    else directory = argv[i];
  }
  std::string error;
  const auto set = loadFormulaSet(directory, &error);
  if (!set) {
    std::fprintf(stderr, "no formula set in %s: %s\n", directory.c_str(), error.c_str());
    return 2;
  }
  std::vector<FormulaDefinition> definitions;
  for (const auto& group : set->groups) definitions.insert(definitions.end(), group.formulas.begin(), group.formulas.end());
  for (std::size_t k = 0; k < std::size(kProbes); ++k) {
    definitions.emplace_back();
    definitions.back().id = 900 + static_cast<int>(k);
    definitions.back().name = u"PROBE";
    definitions.back().text = kProbes[k];
  }
  const auto sets = barSets();
  FormulaEngine engine;
  std::ostringstream report;
  std::size_t formulas = 0;
  {
    for (const auto& definition : definitions) {
      Hash h;
      for (const auto& [label, bars] : sets) {
        FormulaData data;
        data.bars = &bars;
        data.circulatingShares = 5000;
        data.financeReportDate = 20100101;
        auto instance = engine.create(nullptr);
        instance->bind(definition);
        const int last = static_cast<int>(bars.size()) - 1;
        instance->setData(data, last / 3, last);
        // Twice, as a chart recomputes: the second run reuses the pool's buffers.
        for (int round = 0; round < 2; ++round) {
          instance->invalidate();
          h.add(instance->compute());
          for (const auto& line : instance->lines()) {
            h.add(line.values.size());
            for (const auto& v : line.values) {
              addValue(h, v);
              if (definition.id == dumpId && round == 0 && v.isSeries())
                for (std::uint32_t k = 0; k < v.asSeries().length; ++k) {
                  std::uint32_t bits;
                  std::memcpy(&bits, v.asSeries().data + k, sizeof bits);
                  std::fprintf(stderr, "%s %s %u %08x %g\n", label.c_str(), asciiName(line.name).c_str(), k, bits,
                               v.asSeries().data[k]);
                }
            }
          }
          for (const auto& e : instance->runtime().lineErrors()) {
            h.add(e.line);
            if (listErrors && round == 0)
              std::fprintf(stderr, "%d %s line %zu: %s\n", definition.id, label.c_str(), e.line,
                           e.error.message.c_str());
          }
          h.add(instance->minimum());
          h.add(instance->maximum());
        }
      }
      char text[128];
      std::snprintf(text, sizeof text, "%d %s %016llx\n", definition.id, asciiName(definition.name).c_str(),
                    static_cast<unsigned long long>(h.value()));
      report << text;
      ++formulas;
    }
  }
  if (!checkFile) {
    std::fputs(report.str().c_str(), stdout);
    return 0;
  }
  std::ifstream in(checkFile);
  std::map<std::string, std::string> expected;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) expected[line.substr(0, line.rfind(' '))] = line;
  int changed = 0;
  std::istringstream now(report.str());
  for (std::string line; std::getline(now, line);) {
    const auto it = expected.find(line.substr(0, line.rfind(' ')));
    if (it == expected.end() || it->second != line) {
      std::printf("changed: %s (was %s)\n", line.c_str(), it == expected.end() ? "absent" : it->second.c_str());
      ++changed;
    }
  }
  if (expected.size() != formulas) {
    std::printf("the check file holds %zu formulas, the set %zu\n", expected.size(), formulas);
    ++changed;
  }
  std::printf("%zu formulas, %d changed\n", formulas, changed);
  return changed ? 1 : 0;
}
