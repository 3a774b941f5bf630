#pragma once
// The update page: the signed client release the service offers. "?pid=5&id=N" answers
// the program, the same address with "&sig=1" its signed manifest (product, version and
// the program's SHA-256, see ReleaseManifest).
#include <cstdint>
#include <memory>
#include <string>

#include "server/web/WebRegistry.h"

namespace ostrel {

struct UpdateRelease;

// Reads PROGRAM and PROGRAM.sig once; PROGRAM.sig must be a manifest of PROGRAM's bytes
// naming `version`, the version the login replies announce. Nullptr with the reason in
// *error otherwise. (The server holds no key: clients check the signature.)
std::shared_ptr<const UpdateRelease> loadUpdateRelease(const std::string& program, std::int64_t version,
                                                       std::string* error);

void addUpdateEndpoint(WebRegistry& registry, std::shared_ptr<const UpdateRelease> release);

}  // namespace ostrel
