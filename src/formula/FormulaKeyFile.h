#pragma once
// The formula cipher key as a setting: a file holding the key text, named by the
// --formula-key-file option of the client, the command-line tools and the server.
#include <string>

namespace ostrel {

inline constexpr const char* kFormulaKeyFileOption = "--formula-key-file";
inline constexpr const char* kFormulaKeyFileHelp = "file holding the 61-character formula cipher key";

// Reads the key from path and makes it the key in use. The file holds exactly the key's
// printable ASCII characters; trailing line breaks are allowed. On failure the key in
// use stays as it was and error says why, naming the file but never its contents.
bool loadFormulaKeyFile(const std::string& path, std::string& error);

}  // namespace ostrel
