#pragma once
// Why a file cannot be used, in a few words for an error message.
#include <string>

namespace ostrel {

// Why opening path for reading fails ("No such file or directory", "Permission denied",
// "is a directory"); whenReadable when it opens, the reason a readable file still did not
// load (damaged, of another kind).
std::string readProblem(const std::string& path, const std::string& whenReadable);

}  // namespace ostrel
