#pragma once
// The formula document: the XML form in which the formula set travels, as UTF-16LE text
// behind the byte-order mark FF FE. Reading gives the definitions in document order;
// writing is what the server enciphers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formula/FormulaDefinition.h"

namespace ostrel {

// One "id" element: a group of formulas, listed in order.
struct FormulaGroup {
  std::vector<FormulaDefinition> formulas;
};

// The definitions of every group of the first "tech" element, group by group. Nothing
// when the text lacks the byte-order mark, is not well-formed XML or has no "tech"
// element; error then says why.
std::optional<std::vector<FormulaDefinition>> parseFormulaDocument(const std::uint8_t* bytes, std::size_t size,
                                                                   std::string* error = nullptr);

// The document of the groups: byte-order mark, then UTF-16LE XML.
std::vector<std::uint8_t> buildFormulaDocument(const std::vector<FormulaGroup>& groups);

}  // namespace ostrel
