// Feeds arbitrary bytes to the script engine (with its string library) and to the
// formula translator and evaluator. Every input must end in a result or a numbered
// error: no crash, no sanitizer report, no hang; and the compiled formula lines must give
// what the interpreter gives for the same lines, values and errors alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

bool sameValue(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (!a.isSeries()) return a == b;
  const Series x = a.asSeries(), y = b.asSeries();
  return x.length == y.length && std::memcmp(x.data, y.data, x.length * sizeof(float)) == 0;
}

// Runs the instance's lines again as text through the script engine and stops the run at
// the first difference.
void compareWithInterpreter(const FormulaEngine& formulas, const FormulaInstance& instance, const FormulaData& data) {
  ScriptEngine engine;
  FormulaRuntime runtime(engine, formulas.functions(), nullptr);
  SharedBarArrays arrays;
  std::vector<FormulaLine> lines = instance.lines();
  runtime.data().rebuild(data, arrays);
  runtime.installDataNames(instance.parameters(), instance.first(), instance.last());
  runtime.runLines(lines);
  const auto& compiled = instance.lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].values.size() != compiled[i].values.size()) std::abort();
    for (std::size_t k = 0; k < lines[i].values.size(); ++k)
      if (!sameValue(lines[i].values[k], compiled[i].values[k])) std::abort();
  }
  const auto& a = runtime.lineErrors();
  const auto& b = instance.runtime().lineErrors();
  if (a.size() != b.size()) std::abort();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].line != b[i].line || a[i].error.code != b[i].error.code || a[i].error.line != b[i].error.line ||
        a[i].error.context != b[i].error.context || a[i].error.sourceLine != b[i].error.sourceLine)
      std::abort();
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
      if (instance->compute()) compareWithInterpreter(formulas, *instance, fd);
      instance->minimum();
    }
  }
  return 0;
}
