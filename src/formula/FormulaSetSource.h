#pragma once
// The readable source of the formula set: one folder per group, one .fml file per
// formula. A file is a header of "key: value" lines, a line "---", then the formula
// text:
//
//   id: 101            name: MACD          showname: MACD (optional)
//   type: 0            draw: 0 (1 = over the main chart)      passwd: 0
//   des: one line of the description (repeatable)
//   param: NAME MIN MAX DEFAULT (repeatable, in order)
//   yaxis: 0 20 80 (reference values)
//
// The formula text is written one statement per line; the lines are joined into one,
// since a line break inside the text would become part of the next line's name. So no
// "//" comments there; "{...}" comments are fine.
//
// Groups come in folder-name order, formulas in id order within a group.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/FormulaDocument.h"

namespace ostrel {

struct FormulaSet {
  std::vector<FormulaGroup> groups;
  // The newest modification time of the set's files and folders, in Unix seconds.
  std::uint32_t version = 0;
};

std::optional<FormulaDefinition> parseFormulaSource(std::string_view text, std::string* error = nullptr);
// The newest modification time of the set's folders and .fml files (the version a set
// loaded now would carry); 0 when the directory cannot be read.
std::uint32_t formulaSetVersion(const std::string& directory);
// Every group folder of directory; nothing (error says which file and why) when a file
// does not read or the directory has no formula.
std::optional<FormulaSet> loadFormulaSet(const std::string& directory, std::string* error = nullptr);
// The enciphered formula document of the set: what follows begin and end in formula.dat.
std::vector<std::uint8_t> encipherFormulaSet(const FormulaSet& set, std::string_view key);

}  // namespace ostrel
