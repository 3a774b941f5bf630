/*
 * Generates a demo market into a temp folder unique to this object and keeps any failure for
 * `generated()` to report as a gtest assertion. The destructor removes the folder again without
 * throwing.
 */
#include "support/DemoMarketFolder.h"

#include <unistd.h>

#include <atomic>

#include "market/DataTree.h"
#include "market/MarketTime.h"

namespace ostrel::testing {

std::int64_t afterDemoClose() { return marketMidnight(2026, 12, 11) + 16 * 3600; }

DemoMarketFolder::DemoMarketFolder(const std::string& name, const DemoOptions& options) {
  // The pid and this process-wide counter keep apart the folders of parallel test processes and of
  // repeated names.
  static std::atomic<int> serial{0};
  root_ = std::filesystem::temp_directory_path() /
          ("ostrel-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  // A failure without a message still gets one, so `generated()` never passes after a failed
  // write.
  if (!generateDemoMarket(DataTree(dir()), options, &error_) && error_.empty()) error_ = "the demo market was not written";
}

DemoMarketFolder::~DemoMarketFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

::testing::AssertionResult DemoMarketFolder::generated() const {
  if (error_.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "demo market in " << dir() << ": " << error_;
}

}  // namespace ostrel::testing
