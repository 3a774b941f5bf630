// Feeds arbitrary bytes to the script engine (with its string library) and to the
// formula translator and evaluator. Every input must end in a result or a numbered
// error: no crash, no sanitizer report, no hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/FormulaEngine.h"
#include "formula/ScriptLibrary.h"
#include "platform/TextCodec.h"

namespace {

using namespace ostrel;

// The string library without sleep, which would only make the fuzzer wait.
class NoSleepLibrary : public ScriptLibrary {
 public:
  using ScriptLibrary::ScriptLibrary;
  bool call(std::u16string_view name, std::span<const Value> args, Value& out) override {
    return name != u"sleep" && ScriptLibrary::call(name, args, out);
  }
};

// Variables without declaration, as a formula host has them.
class MapHost : public ScriptHost {
 public:
  bool get(std::u16string_view name, Value& out) override {
    for (auto& [n, v] : names)
      if (n == name) return out = v, true;
    return false;
  }
  bool set(std::u16string_view name, const Value& value) override {
    if (names.size() > 64) return false;
    names.emplace_back(std::u16string(name), value);
    return true;
  }
  bool call(std::u16string_view, std::span<const Value>, Value&) override { return false; }
  std::vector<std::pair<std::u16string, Value>> names;
};

std::vector<KBar> fixtureBars() {
  std::vector<KBar> bars(40);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const float p = 10.0f + static_cast<float>(i % 7);
    bars[i] = KBar{1273939200 + static_cast<std::int32_t>(i) * 86400, p, p + 1, p - 1, p + 0.5f, 1000, 2000};
  }
  bars[5].close = INVALID;
  return bars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<KBar> bars = fixtureBars();
  static FormulaEngine formulas;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  {
    ScriptEngine engine;
    MapHost host;
    NoSleepLibrary library(engine);
    engine.registerDefaultHost(&host);
    engine.registerDefaultHost(&library);
    engine.setStatementLimit(20000);
    engine.runText(bytes);
    Value out;
    engine.evaluate(bytes, out);
  }
  {
    auto instance = formulas.create(nullptr);
    FormulaDefinition d;
    d.id = 1;
    d.text = utf8ToUtf16(bytes);
    d.parameters = {{u"N", u"1", u"100", u"12"}, {u"M", u"", u"", u"x"}};
    if (instance->bind(d)) {
      FormulaData fd;
      fd.bars = &bars;
      instance->setData(fd, 3, 30);
      instance->compute();
      instance->minimum();
    }
  }
  return 0;
}
