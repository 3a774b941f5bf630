/*
 * Turns the readable formula source tree into a FormulaSet, and that set into the enciphered
 * document. loadFormulaSet walks the group folders in sorted order, reads each .fml file and hands
 * its text to parseFormulaSource. That parser rejects characters the document cannot carry, reads
 * the key lines up to the "---" separator and joins the formula text into one line. Any failing
 * file stops the whole load with a message naming it. formulaSetVersion takes the newest
 * modification time of the folders and .fml entries without parsing them.
 */
#include "formula/FormulaSetSource.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formula/FormulaCipher.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "---";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

template <class T>
std::optional<T> number(std::string_view text) {
  // The whole text must be the number, since from_chars has to stop exactly at the end: "12"
  // parses, while "12x" and "" do not.
  T value{};
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::vector<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

std::uint32_t modificationTime(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
  // Times before the epoch, and paths that cannot be read, count as 0, which never raises a
  // maximum.
  return seconds > 0 ? static_cast<std::uint32_t>(seconds) : 0;
}

// The formula text on one line: a line break after a ";" would become part of the next
// line's name.
std::string joinStatements(std::string_view body) {
  std::string text;
  std::size_t position = 0;
  // Nonblank lines are trimmed and joined with a space, except right after a ";": "A:=1;\n
  // B:A+\n2;" becomes "A:=1;B:A+ 2;". The <= bound lets a last line without a line break be read.
  while (position <= body.size()) {
    auto end = body.find('\n', position);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view line = trim(body.substr(position, end - position));
    position = end + 1;
    if (line.empty()) continue;
    if (!text.empty() && text.back() != ';') text += ' ';
    text += line;
  }
  return text;
}

}  // namespace

std::optional<FormulaDefinition> parseFormulaSource(std::string_view text, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<FormulaDefinition> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // The set travels as an XML document, which has no form for a NUL character: one in a
  // source would reach every client as a document cut short.
  // A carriage return inside a line would come back from the XML reader as a line feed.
  auto lineOf = [text](std::size_t at) { return std::to_string(1 + std::count(text.begin(), text.begin() + at, '\n')); };
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return fail("line " + lineOf(nul) + ": a NUL character");
  // Only a lone carriage return fails. One followed by a line feed, by another carriage return or
  // by the end of the text is accepted and later trimmed.
  for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
    if (cr + 1 < text.size() && text[cr + 1] != '\n' && text[cr + 1] != '\r')
      return fail("line " + lineOf(cr) + ": a carriage return inside the line");
  FormulaDefinition definition;
  bool haveId = false, separated = false;
  std::string description;
  std::size_t position = 0;
  // Header lines are read until the "---" line; position is then just past it, where the formula
  // text starts.
  for (int lineNumber = 1; position <= text.size(); ++lineNumber) {
    auto end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(position, end - position));
    position = end + 1;
    if (line == kSeparator) {
      separated = true;
      break;
    }
    if (line.empty() || line.front() == '#') continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return fail("line " + std::to_string(lineNumber) + ": no key");
    const std::string_view key = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    const std::string where = "line " + std::to_string(lineNumber) + " (" + std::string(key) + "): ";
    // Repeated keys overwrite earlier ones, except des, whose values accumulate one per line, and
    // param and yaxis, which append.
    if (key == "id" || key == "type" || key == "draw" || key == "passwd") {
      auto parsed = number<int>(value);
      if (!parsed) return fail(where + "not an integer");
      if (key == "id") definition.id = *parsed, haveId = true;
      if (key == "type") definition.type = *parsed;
      if (key == "draw") definition.drawTarget = *parsed;
      if (key == "passwd") definition.protection = *parsed;
    } else if (key == "name") {
      definition.name = utf8ToUtf16(value);
    } else if (key == "showname") {
      definition.displayName = utf8ToUtf16(value);
    } else if (key == "des") {
      if (!description.empty()) description += '\n';
      description += value;
    } else if (key == "param") {
      auto parts = words(value);
      // param needs exactly four words, such as "N 2 100 12"; the bounds and the default stay
      // text.
      if (parts.size() != 4) return fail(where + "wants NAME MIN MAX DEFAULT");
      definition.parameters.push_back(
          {utf8ToUtf16(parts[0]), utf8ToUtf16(parts[1]), utf8ToUtf16(parts[2]), utf8ToUtf16(parts[3])});
    } else if (key == "yaxis") {
      for (const auto& word : words(value)) {
        auto parsed = number<float>(word);
        if (!parsed) return fail(where + "not a number: " + word);
        definition.referenceValues.push_back(*parsed);
      }
    } else {
      return fail(where + "unknown key");
    }
  }
  // A file without the separator fails even when its header is complete, and id and name are
  // checked only after that.
  if (!separated) return fail("no \"---\" line before the formula text");
  if (!haveId || definition.name.empty()) return fail("id and name are required");
  // When "---" is the last line, nothing follows it and the body is empty, which fails below.
  const std::string body = joinStatements(position < text.size() ? text.substr(position) : std::string_view());
  if (body.empty()) return fail("empty formula text");
  definition.text = utf8ToUtf16(body);
  definition.description = utf8ToUtf16(description);
  // showname is optional; without it, the display name is the name.
  if (definition.displayName.empty()) definition.displayName = definition.name;
  return definition;
}

std::uint32_t formulaSetVersion(const std::string& directory) {
  std::error_code ec;
  std::uint32_t version = modificationTime(directory);
  // Only one level deep: the directory itself, each group folder and the .fml entries in it.
  // Iterator errors are ignored, so anything that cannot be listed adds nothing.
  for (const auto& folder : fs::directory_iterator(directory, ec)) {
    if (!folder.is_directory(ec)) continue;
    version = std::max(version, modificationTime(folder.path()));
    for (const auto& entry : fs::directory_iterator(folder.path(), ec)) {
      if (entry.path().extension() == ".fml") version = std::max(version, modificationTime(entry.path()));
    }
  }
  return version;
}

std::optional<FormulaSet> loadFormulaSet(const std::string& directory, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<FormulaSet> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::error_code ec;
  if (!fs::is_directory(directory, ec)) return fail(directory + ": not a directory");
  FormulaSet set;
  set.version = modificationTime(directory);
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    if (entry.is_directory(ec)) folders.push_back(entry.path());
  }
  // Groups follow the sorted folder paths; files are read in directory order and sorted
  // afterwards.
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    set.version = std::max(set.version, modificationTime(folder));
    FormulaGroup group;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file(ec) || entry.path().extension() != ".fml") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      // A file that could not be opened, or that does not parse, fails the whole set, not just its
      // group.
      if (!in) return fail(entry.path().string() + ": cannot read");
      std::string why;
      auto definition = parseFormulaSource(content.str(), &why);
      if (!definition) return fail(entry.path().string() + ": " + why);
      set.version = std::max(set.version, modificationTime(entry.path()));
      group.formulas.push_back(std::move(*definition));
    }
    // A folder with no .fml file still raises the version but contributes no group.
    if (group.formulas.empty()) continue;
    std::sort(group.formulas.begin(), group.formulas.end(),
              [](const auto& a, const auto& b) { return a.id != b.id ? a.id < b.id : a.name < b.name; });
    set.groups.push_back(std::move(group));
  }
  if (set.groups.empty()) return fail(directory + ": no formula (.fml) in any group folder");
  return set;
}

std::vector<std::uint8_t> encipherFormulaSet(const FormulaSet& set, std::string_view key) {
  auto document = buildFormulaDocument(set.groups);
  rc4Apply(key, document.data(), document.size());
  return document;
}

}  // namespace ostrel
