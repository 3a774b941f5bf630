/*
 * Converts between the formula document bytes (the FF FE mark, then UTF-16LE XML) and
 * FormulaDefinition values, using tinyxml2. Parsing turns the UTF-16 units into UTF-8, parses that
 * text and walks tech, then each id group, then each formula, flattening all groups into one list.
 * Building runs the other way. It writes one id element per FormulaGroup, prints the tree as
 * UTF-8, re-encodes it to UTF-16 and writes each unit low byte first behind the mark.
 */
#include "formula/FormulaDocument.h"

#include <tinyxml2.h>

#include <cstdlib>

#include "platform/LittleEndian.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// After deciphering, a missing mark is the first sign that the key was wrong.
constexpr std::uint8_t kMark[2] = {0xFF, 0xFE};

std::u16string text(const tinyxml2::XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  // An absent attribute and an empty one both give an empty string.
  return value ? utf8ToUtf16(value) : std::u16string();
}

// Integers are read the way atoi reads them: leading digits, 0 when there are none.
int integer(const tinyxml2::XMLElement& element, const char* name) {
  const char* value = element.Attribute(name);
  // strtol with base 10 also skips leading whitespace and takes a sign, so "-3x" reads as -3.
  return value ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
}

FormulaDefinition readFormula(const tinyxml2::XMLElement& formula) {
  FormulaDefinition definition;
  definition.id = integer(formula, "NO");
  definition.name = text(formula, "name");
  definition.displayName = text(formula, "showname");
  // A formula with no showname takes its name as its display name.
  if (definition.displayName.empty()) definition.displayName = definition.name;
  definition.description = text(formula, "des");
  definition.protection = integer(formula, "passwd");
  definition.type = integer(formula, "type");
  definition.drawTarget = integer(formula, "draw");
  // Only the first content element counts. Without one, the text stays empty.
  if (const auto* content = formula.FirstChildElement("content")) definition.text = text(*content, "val");
  if (const auto* args = formula.FirstChildElement("args")) {
    for (auto* arg = args->FirstChildElement("arg"); arg; arg = arg->NextSiblingElement("arg")) {
      definition.parameters.push_back(
          {text(*arg, "name"), text(*arg, "min"), text(*arg, "max"), text(*arg, "default")});
    }
  }
  if (const auto* axis = formula.FirstChildElement("yAxis")) {
    for (auto* arg = axis->FirstChildElement("arg"); arg; arg = arg->NextSiblingElement("arg")) {
      const char* value = arg->Attribute("val");
      // A missing val becomes 0.0f. Otherwise strtof reads the leading number, so "2.5abc" becomes
      // 2.5.
      definition.referenceValues.push_back(value ? std::strtof(value, nullptr) : 0.0f);
    }
  }
  return definition;
}

void setText(tinyxml2::XMLElement& element, const char* name, const std::u16string& value) {
  element.SetAttribute(name, utf16ToUtf8(value).c_str());
}

}  // namespace

std::optional<std::vector<FormulaDefinition>> parseFormulaDocument(const std::uint8_t* bytes, std::size_t size,
                                                                   std::string* error) {
  auto fail = [error](const char* why) -> std::optional<std::vector<FormulaDefinition>> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Null, a one-byte buffer and a buffer without the mark all fail here, before any XML work.
  if (!bytes || size < 2 || bytes[0] != kMark[0] || bytes[1] != kMark[1]) {
    return fail("no byte-order mark (wrong key or damaged file)");
  }
  // A trailing odd byte is dropped. For size 7, (7 - 2) / 2 gives 2 units, and the last byte is
  // ignored.
  std::u16string wide((size - 2) / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // Since i < (size - 2) / 2, the two bytes at 2 + 2i never run past size, so the dereference
    // always has a value.
    wide[i] = static_cast<char16_t>(*readLE<std::uint16_t>(bytes, size, 2 + 2 * i));
  }
  // tinyxml2 parses narrow text, so the UTF-16 text is first turned into UTF-8.
  const std::string utf8 = utf16ToUtf8(wide);
  tinyxml2::XMLDocument document;
  if (document.Parse(utf8.data(), utf8.size()) != tinyxml2::XML_SUCCESS) {
    if (error) *error = std::string("malformed XML: ") + document.ErrorStr();
    return std::nullopt;
  }
  const auto* tech = document.FirstChildElement("tech");
  // Only the first tech element is read. Later ones are ignored.
  if (!tech) return fail("no \"tech\" element");
  std::vector<FormulaDefinition> definitions;
  for (auto* group = tech->FirstChildElement("id"); group; group = group->NextSiblingElement("id")) {
    for (auto* formula = group->FirstChildElement("formula"); formula;
         formula = formula->NextSiblingElement("formula")) {
      definitions.push_back(readFormula(*formula));
    }
  }
  return definitions;
}

std::vector<std::uint8_t> buildFormulaDocument(const std::vector<FormulaGroup>& groups) {
  tinyxml2::XMLDocument document;
  // The declaration names UTF-16 because the bytes returned are UTF-16LE, even though tinyxml2
  // prints UTF-8.
  document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-16\""));
  auto* tech = document.NewElement("tech");
  document.InsertEndChild(tech);
  for (const auto& group : groups) {
    auto* id = tech->InsertNewChildElement("id");
    for (const auto& definition : group.formulas) {
      auto* formula = id->InsertNewChildElement("formula");
      formula->SetAttribute("NO", definition.id);
      setText(*formula, "name", definition.name);
      setText(*formula, "showname", definition.displayName);
      setText(*formula, "des", definition.description);
      formula->SetAttribute("passwd", definition.protection);
      formula->SetAttribute("type", definition.type);
      formula->SetAttribute("draw", definition.drawTarget);
      // A content element is always written, even for empty text. The args and yAxis elements
      // below are written only when they have entries.
      setText(*formula->InsertNewChildElement("content"), "val", definition.text);
      if (!definition.parameters.empty()) {
        auto* args = formula->InsertNewChildElement("args");
        for (const auto& parameter : definition.parameters) {
          auto* arg = args->InsertNewChildElement("arg");
          setText(*arg, "name", parameter.name);
          setText(*arg, "min", parameter.min);
          setText(*arg, "max", parameter.max);
          setText(*arg, "default", parameter.defaultValue);
        }
      }
      if (!definition.referenceValues.empty()) {
        auto* axis = formula->InsertNewChildElement("yAxis");
        for (float value : definition.referenceValues) axis->InsertNewChildElement("arg")->SetAttribute("val", value);
      }
    }
  }
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  // CStrSize counts the terminating NUL, so subtracting 1 keeps the NUL out of the UTF-16 text.
  const std::u16string wide = utf8ToUtf16(std::string_view(printer.CStr(), printer.CStrSize() - 1));
  std::vector<std::uint8_t> bytes(kMark, kMark + 2);
  bytes.reserve(2 + 2 * wide.size());
  for (char16_t unit : wide) {
    // Low byte first, so U+0041 is written as 41 00, matching the little-endian read in
    // parseFormulaDocument.
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return bytes;
}

}  // namespace ostrel
