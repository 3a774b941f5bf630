// A client that brings a data directory up to date once and exits: the crash test kills
// it at random moments. Arguments: data directory, quote port, service clock, stock ids
// (hexadecimal, comma separated).
#include <cstdlib>
#include <sstream>
#include <string>

#include "SyncRound.h"
#include "market/DataTree.h"
#include "platform/SessionValues.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const ostrel::DataTree tree(argv[1]);
  if (!tree.ensureDirectories()) return 2;
  ostrel::setServiceNow(std::atoll(argv[3]));
  std::vector<ostrel::StockId> stocks;
  std::stringstream list(argv[4]);
  for (std::string id; std::getline(list, id, ',');) stocks.push_back(static_cast<ostrel::StockId>(std::stoul(id, nullptr, 16)));
  return ostrel::testing::syncRound(tree, static_cast<std::uint16_t>(std::atoi(argv[2])), stocks) ? 0 : 1;
}
