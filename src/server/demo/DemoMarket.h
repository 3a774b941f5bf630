#pragma once
// The demo market of the reference server: a deterministic, realistic synthetic market
// generated into a data directory in the client's own file layout.
#include <cstdint>
#include <string>

#include "market/DataTree.h"

namespace ostrel {

struct DemoOptions {
  int stocks = 600;
  std::uint64_t seed = 1;
  // Decides which day is today: its session is complete in the files (the server serves
  // the part up to its clock). 0 takes the current time.
  std::int64_t now = 0;
};

// Generates the market into the tree's folder unless it already holds one (codelist.dat
// present, which is written last), with the status-bar summary the server answers
// beside it. The same seed and now give byte-identical files. False, with a reason in
// error, when a file could not be written.
bool generateDemoMarket(const DataTree& tree, const DemoOptions& options, std::string* error);

}  // namespace ostrel
