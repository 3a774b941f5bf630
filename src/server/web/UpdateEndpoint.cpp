// The release is read when the server starts, so the program and signature served always
// belong together even if the files are replaced while it runs.
#include "server/web/UpdateEndpoint.h"

#include <string>
#include <vector>

#include "platform/FileReplace.h"
#include "platform/ReleaseManifest.h"

namespace ostrel {

struct UpdateRelease {
  std::string program;
  std::string manifest;
};

namespace {

// The product id of this client edition; the other editions' ids are not served.
constexpr const char* kProductId = "5";
constexpr const char* kBinaryType = "application/octet-stream";

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::shared_ptr<const UpdateRelease> loadUpdateRelease(const std::string& program, std::int64_t version,
                                                       std::string* error) {
  const std::string manifestPath = program + kReleaseSignatureSuffix;
  auto body = readFileBytes(program, kMaxReleaseFileSize);
  auto manifestBytes = readFileBytes(manifestPath, kMaxManifestSize);
  const auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!body) return fail("cannot read " + program);
  const std::string manifestText = manifestBytes ? asText(*manifestBytes) : std::string();
  const auto manifest = parseSignedManifest(manifestText);
  if (!manifest) {
    return fail(manifestPath + " is missing or not a signed manifest (sign with ostrel-cli release-sign --version N)");
  }
  if (manifest->programSha256 != sha256Of(*body)) return fail(manifestPath + " is the manifest of another program");
  if (manifest->version != version) {
    return fail(manifestPath + " signs version " + std::to_string(manifest->version) + ", not the offered " +
                std::to_string(version));
  }
  return std::make_shared<const UpdateRelease>(UpdateRelease{asText(*body), manifestText});
}

void addUpdateEndpoint(WebRegistry& registry, std::shared_ptr<const UpdateRelease> release) {
  registry.add(WebPage::Update, [release](const WebRequest& request) {
    if (request.param("pid") != kProductId) return WebReply::notFound();
    WebReply reply;
    reply.contentType = kBinaryType;
    reply.body = request.param("sig") == "1" ? release->manifest : release->program;
    return reply;
  });
}

}  // namespace ostrel
