#pragma once
// An initialisation file of sections, keys and text values (run.ini). Section and key
// names compare without case, as the Windows functions do. The text is kept line by line,
// so a rewrite changes only the values that were set: comments, blank lines, unknown keys
// and the file's line ends stay as they were. Values are bytes; the file does not convert
// encodings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class IniFile {
 public:
  IniFile() = default;
  static IniFile parse(std::string_view text);

  // Reads path; a missing file gives an empty IniFile. Nothing when the file exists but
  // cannot be read.
  static std::optional<IniFile> load(const std::string& path);

  // The value of a key, surrounding blanks removed; nothing when the section or key is
  // missing. The first of duplicate keys wins.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  std::string value(std::string_view section, std::string_view key, std::string_view fallback) const;

  // Sets a value (line breaks in it are dropped so it stays one line), adding the section
  // and the key when missing.
  void setValue(std::string_view section, std::string_view key, std::string_view value);
  void removeKey(std::string_view section, std::string_view key);

  std::string text() const;

  // Writes the whole text to a temporary file in the same directory and renames it over
  // path, so a crash never leaves a half-written file. An existing file keeps its mode; a
  // new one is readable by its owner only (it holds protected secrets). False with errno
  // set on failure.
  bool save(const std::string& path) const;

 private:
  struct Line {
    std::string raw;       // the line as written, without its line end
    std::string key;       // empty for comments, blank and unreadable lines
    std::string value;
  };
  struct Section {
    std::string name;      // empty for the lines before the first section header
    bool hasHeader = false;
    std::string header;
    std::vector<Line> lines;
  };

  Section* findSection(std::string_view name);
  const Section* findSection(std::string_view name) const;

  std::vector<Section> sections_;
  std::string lineEnd_ = "\n";
  bool endsWithLineEnd_ = true;
};

}  // namespace ostrel
