#pragma once
// A demo market generated for a test or a whole suite into a temp folder of its own,
// removed again with this object.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "server/demo/DemoMarket.h"

namespace ostrel::testing {

// 16:00 of Friday 11 December 2026, the day most demo markets here are generated for:
// after its close, so the whole session is served.
std::int64_t afterDemoClose();

class DemoMarketFolder {
 public:
  // Generates the market into "server" below a fresh folder named after `name` and this
  // process.
  DemoMarketFolder(const std::string& name, const DemoOptions& options);
  ~DemoMarketFolder();
  DemoMarketFolder(const DemoMarketFolder&) = delete;
  DemoMarketFolder& operator=(const DemoMarketFolder&) = delete;

  // Success, or why the market could not be written.
  ::testing::AssertionResult generated() const;
  // The market's folder, as the server's data folder.
  std::string dir() const { return (root_ / "server").string(); }
  // The folder above it, for what a test keeps beside the market.
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::string error_;
};

}  // namespace ostrel::testing
