// Every page of the web path table, which is every address the client builds, has a route
// on the reference server as ostrel-server assembles its endpoints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "net/WebPaths.h"
#include "platform/ReleaseManifest.h"
#include "server/marketweb/MarketEndpoints.h"
#include "server/web/UpdateEndpoint.h"
#include "server/web/WebEndpoints.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

TEST(WebPathRoutesTest, EveryPageTheClientAsksForHasAServerRoute) {
  const fs::path dir = fs::temp_directory_path() / ("ostrel-web-routes-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string program = (dir / "ostrel").string();
  std::ofstream(program, std::ios::binary) << "program";
  std::string error;
  ASSERT_TRUE(signReleaseFile(program, 20130101, generateReleaseKeyPair()->secretKey, &error)) << error;
  const auto release = loadUpdateRelease(program, 20130101, &error);
  ASSERT_TRUE(release) << error;

  WebRegistry registry;
  WebSettings settings;
  settings.dataDir = dir.string();
  installWebEndpoints(registry, std::make_shared<WebContext>(settings, HashCost::Minimum));
  installMarketEndpoints(registry, DataTree(dir.string()), fixedClock(0), OSTREL_SOURCE_DIR "/data/formulas");
  addUpdateEndpoint(registry, release);

  for (const WebPath& row : webPaths()) EXPECT_TRUE(registry.routes(row.path)) << "no route for \"" << row.path << "\"";
  EXPECT_FALSE(registry.routes("ostrel/no_such_page.php"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ostrel
