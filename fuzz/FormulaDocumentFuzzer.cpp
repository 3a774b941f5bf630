// The formula set as it travels and is kept: the XML document (UTF-16LE behind its
// byte-order mark) read into definitions, the library rebuilt from it and the first
// formulas bound and computed with their parameters' defaults over a few bars; and the readable .fml source of the server's set, which must
// survive the trip through the document writer and reader. The first input byte picks
// which; the rest is the document or the source text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formula/FormulaDocument.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaSetSource.h"

using namespace ostrel;

namespace {

// Binding translates the formula text; a few per document keep an input fast.
constexpr std::size_t kBoundPerDocument = 3;

std::vector<KBar> fixtureBars() {
  std::vector<KBar> bars(40);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const float p = 10.0f + static_cast<float>(i % 7);
    bars[i] = KBar{1273939200 + static_cast<std::int32_t>(i) * 86400, p, p + 1, p - 1, p + 0.5f, 1000, 2000};
  }
  return bars;
}

void document(const std::uint8_t* data, std::size_t size) {
  static FormulaEngine engine;
  static const std::vector<KBar> bars = fixtureBars();
  const auto definitions = parseFormulaDocument(data, size);
  FormulaLibrary library;
  if (library.reload(data, size) != definitions.has_value()) std::abort();
  if (!definitions) return;
  for (const auto& [id, name] : library.order()) {
    library.idByDisplayName(name);
    library.nameById(id);
  }
  for (std::size_t i = 0; i < definitions->size() && i < kBoundPerDocument; ++i) {
    auto instance = engine.create(nullptr);
    if (!instance->bind((*definitions)[i])) continue;
    FormulaData data;
    data.bars = &bars;
    instance->setData(data, 3, 30);
    instance->compute();
  }
}

void source(const std::uint8_t* data, std::size_t size) {
  const auto definition = parseFormulaSource(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!definition) return;
  const auto bytes = buildFormulaDocument({FormulaGroup{{*definition}}});
  const auto back = parseFormulaDocument(bytes.data(), bytes.size());
  // What the writer makes the reader must read, with the same formula.
  if (!back || back->size() != 1 || (*back)[0].id != definition->id || (*back)[0].name != definition->name ||
      (*back)[0].text != definition->text || (*back)[0].parameters.size() != definition->parameters.size())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1)
    source(data + 1, size - 1);
  else
    document(data + 1, size - 1);
  return 0;
}
