/*
 * Checks the server's update endpoint. `loadUpdateRelease` accepts a program only together with
 * its own manifest, signed for the offered version and matching the program's bytes.
 * `addUpdateEndpoint` registers a handler that serves the program or, with sig=1, that manifest,
 * and answers 404 for another pid or a request without one. Requests go straight to
 * `WebRegistry::answer`, with no server involved. Each test works on a 20000-byte program in a
 * temporary directory of its own process.
 */
#include "server/web/UpdateEndpoint.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/ReleaseManifest.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

class UpdateEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ostrel-update-endpoint-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    program_ = (dir_ / "ostrel").string();
    std::ofstream(program_, std::ios::binary) << std::string(20000, 'P');
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds the request by hand at the endpoint's path and asks the registry for the reply; no
  // network is used.
  WebReply get(const WebRegistry& registry, std::multimap<std::string, std::string> params) {
    WebRequest request;
    request.path = "/ostrel/update.2.php";
    request.params = std::move(params);
    return registry.answer(request);
  }

  fs::path dir_;
  std::string program_;
};

// The version the release offers; the refusal test signs `kOffered - 1` to build a mismatch.
constexpr std::int64_t kOffered = 20130101;

TEST_F(UpdateEndpointTest, ServesTheProgramAndItsManifestForThisEditionOnly) {
  const auto key = generateReleaseKeyPair()->secretKey;
  std::string error;
  // `signReleaseFile` writes the manifest to the program's path plus ".sig", where it is read back
  // below.
  ASSERT_TRUE(signReleaseFile(program_, kOffered, key, &error)) << error;
  std::ifstream in(program_ + ".sig");
  const std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto release = loadUpdateRelease(program_, kOffered, &error);
  ASSERT_TRUE(release) << error;
  WebRegistry registry;
  addUpdateEndpoint(registry, release);

  const WebReply body = get(registry, {{"pid", "5"}, {"id", "4711"}});
  EXPECT_EQ(body.status, 200);
  EXPECT_EQ(body.body, std::string(20000, 'P'));
  EXPECT_EQ(get(registry, {{"pid", "5"}, {"id", "4711"}, {"sig", "1"}}).body, manifest);
  // The same id with pid "6" gets 404, as does a request without any pid.
  EXPECT_EQ(get(registry, {{"pid", "6"}, {"id", "4711"}}).status, 404);
  EXPECT_EQ(get(registry, {{"id", "4711"}}).status, 404);
}

// One file is taken through successive states. With no ".sig" the error names ".sig". A bare
// 64-byte signature is refused, as is a manifest of `kOffered - 1`, whose error names that
// version. Program bytes appended after signing are refused, and so is a missing program.
TEST_F(UpdateEndpointTest, ReleaseWithoutItsOwnManifestOfTheOfferedVersionIsRefused) {
  std::string error;
  EXPECT_FALSE(loadUpdateRelease(program_, kOffered, &error));
  EXPECT_NE(error.find(".sig"), std::string::npos);
  std::ofstream(program_ + ".sig", std::ios::binary) << std::string(64, 'S');  // a bare signature
  EXPECT_FALSE(loadUpdateRelease(program_, kOffered, &error));
  const auto key = generateReleaseKeyPair()->secretKey;
  // Re-signing overwrites ".sig", so each step replaces the previous manifest.
  ASSERT_TRUE(signReleaseFile(program_, kOffered - 1, key, &error)) << error;
  EXPECT_FALSE(loadUpdateRelease(program_, kOffered, &error));
  EXPECT_NE(error.find(std::to_string(kOffered - 1)), std::string::npos) << error;
  ASSERT_TRUE(signReleaseFile(program_, kOffered, key, &error)) << error;
  std::ofstream(program_, std::ios::app) << "changed after signing";
  EXPECT_FALSE(loadUpdateRelease(program_, kOffered, &error));
  EXPECT_FALSE(loadUpdateRelease((dir_ / "absent").string(), kOffered, &error));
}

}  // namespace
}  // namespace ostrel
