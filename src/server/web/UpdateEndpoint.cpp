// The release is read when the server starts, so the program and signature served always
// belong together even if the files are replaced while it runs.
#include "server/web/UpdateEndpoint.h"

#include <string>
#include <vector>

#include "platform/FileReplace.h"
#include "platform/ReleaseSignature.h"

namespace ostrel {

struct UpdateRelease {
  std::string program;
  std::string signature;
};

namespace {

// The product id of this client edition; the other editions' ids are not served.
constexpr const char* kProductId = "5";
constexpr const char* kBinaryType = "application/octet-stream";

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::shared_ptr<const UpdateRelease> loadUpdateRelease(const std::string& program, std::string* error) {
  const std::string signaturePath = program + kReleaseSignatureSuffix;
  auto body = readFileBytes(program, kMaxReleaseFileSize);
  auto signature = readFileBytes(signaturePath, kMaxReleaseFileSize);
  if (!body) {
    if (error) *error = "cannot read " + program;
    return nullptr;
  }
  if (!signature || signature->size() != sizeof(ReleaseSignature)) {
    if (error) *error = signaturePath + " is missing or not a 64-byte signature (sign with ostrel-cli release-sign)";
    return nullptr;
  }
  return std::make_shared<const UpdateRelease>(UpdateRelease{asText(*body), asText(*signature)});
}

void addUpdateEndpoint(WebRegistry& registry, std::shared_ptr<const UpdateRelease> release) {
  registry.add(WebPage::Update, [release](const WebRequest& request) {
    if (request.param("pid") != kProductId) return WebReply::notFound();
    WebReply reply;
    reply.contentType = kBinaryType;
    reply.body = request.param("sig") == "1" ? release->signature : release->program;
    return reply;
  });
}

}  // namespace ostrel
