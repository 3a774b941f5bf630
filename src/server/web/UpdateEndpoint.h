#pragma once
// The update page: the signed client release the service offers. "?pid=5&id=N" answers
// the program, the same address with "&sig=1" its detached signature.
#include <memory>
#include <string>

#include "server/web/WebRegistry.h"

namespace ostrel {

struct UpdateRelease;

// Reads PROGRAM and PROGRAM.sig once; both must exist and the signature must be 64 bytes.
// Nullptr with the reason in *error otherwise.
std::shared_ptr<const UpdateRelease> loadUpdateRelease(const std::string& program, std::string* error);

void addUpdateEndpoint(WebRegistry& registry, std::shared_ptr<const UpdateRelease> release);

}  // namespace ostrel
