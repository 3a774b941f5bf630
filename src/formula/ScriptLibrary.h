#pragma once
// The script engine's built-in library. A program that wants it registers the hosts as
// default hosts of its engine; the formula runtime registers neither, so no formula can
// reach them (least of all the files).
#include <cstdio>
#include <vector>

#include "formula/ScriptEngine.h"

namespace ostrel {

// atoi, eval, exit, strlen, strstr, strpos, substr, strupper, strlower, sleep.
class ScriptLibrary : public ScriptHost {
 public:
  explicit ScriptLibrary(ScriptEngine& engine) : engine_(engine) {}
  bool get(std::u16string_view, Value&) override { return false; }
  bool set(std::u16string_view, const Value&) override { return false; }
  bool call(std::u16string_view name, std::span<const Value> arguments, Value& out) override;

 private:
  ScriptEngine& engine_;
};

// fopen, fclose, fgets, fputs, feof over files named by the script. Handles are small
// integers private to this object; -1 means failure.
class ScriptFileLibrary : public ScriptHost {
 public:
  explicit ScriptFileLibrary(ScriptEngine& engine) : engine_(engine) {}
  ~ScriptFileLibrary() override;
  ScriptFileLibrary(const ScriptFileLibrary&) = delete;
  ScriptFileLibrary& operator=(const ScriptFileLibrary&) = delete;
  bool get(std::u16string_view, Value&) override { return false; }
  bool set(std::u16string_view, const Value&) override { return false; }
  bool call(std::u16string_view name, std::span<const Value> arguments, Value& out) override;

 private:
  std::FILE* file(const Value& handle) const;
  ScriptEngine& engine_;
  std::vector<std::FILE*> files_;
};

}  // namespace ostrel
