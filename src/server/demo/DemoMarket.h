#pragma once
// The demo market of the reference server: a deterministic, realistic synthetic market
// generated into a data directory in the client's own file layout.
#include <cstdint>
#include <string>

namespace ostrel {

struct DemoOptions {
  int stocks = 600;
  std::uint64_t seed = 1;
  // Decides which day is today: its session is complete in the files (the server serves
  // the part up to its clock). 0 takes the current time.
  std::int64_t now = 0;
};

// The status-bar summary as the server answers it (700 bytes, begin and end included),
// kept next to the market files.
inline constexpr const char* kIndexStatusFileName = "indexstatus.dat";

// Generates the market into dataDir unless it already holds one (codelist.dat present,
// which is written last). The same seed and now give byte-identical files. False, with a
// reason in error, when a file could not be written.
bool generateDemoMarket(const std::string& dataDir, const DemoOptions& options, std::string* error);

}  // namespace ostrel
