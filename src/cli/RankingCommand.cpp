// ostrel-cli ranking: fetches one ranking list from the web service and prints it as the
// ranking window fills it, as CSV under the window's column headers.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "cli/CsvField.h"
#include "market/Format.h"
#include "net/HttpClient.h"
#include "net/RankingReplies.h"
#include "platform/ProcessObjects.h"
#include "platform/TextCodec.h"

namespace ostrel::cli {
namespace {

// The market defaults to "all", which selects both exchanges.
struct RankingOptions {
  std::string web;
  int command = 0;
  std::string market = "all";
};

int runRanking(const RankingOptions& options) {
  // rankingList gives null for a number that is not a known ranking command, which is reported as
  // a usage error.
  const RankingList* ranking = rankingList(options.command);
  if (ranking == nullptr) {
    std::fprintf(stderr, "ranking: %d is not a ranking command (4045-4056, 4181, 4182)\n", options.command);
    return kUsageError;
  }
  // IsMember limits the market to all, sh or sz, so anything other than sh or sz means Both.
  const MarketFilter filter = options.market == "sh"   ? MarketFilter::Shanghai
                              : options.market == "sz" ? MarketFilter::Shenzhen
                                                       : MarketFilter::Both;
  std::string base = options.web;
  // A trailing '/' is ensured so that rankingAddress can append to the base.
  if (base.empty() || base.back() != '/') base += '/';
  const std::string address = rankingAddress(base, *ranking);
  HttpClient client;
  ByteBuffer body;
  if (!client.httpDownload(address, body)) {
    std::fprintf(stderr, "ranking: %s could not be fetched: %s\n", address.c_str(), client.lastOutcome().text().c_str());
    return kFailed;
  }
  std::vector<RankingRow> rows;
  // A request type of 0 marks a text list, which is read as text instead of being decoded as
  // records.
  if (ranking->requestType != 0) {
    const auto records = decodeRankingRecords(ranking->requestType, ByteSpan(body.data(), body.size()));
    rows = fillRankingList(*ranking, records, filter, [](double v) { return formatQuantity(v); });
    // Only the third cell is converted from GBK to UTF-8.
    for (RankingRow& row : rows) row.cells[2] = gbkToUtf8(row.cells[2]);
  } else {
    // The market buttons change nothing in the text lists.
    rows = fillControlList(std::string(reinterpret_cast<const char*>(body.data()), body.size()));
  }
  // The title goes to stderr, so stdout holds only the CSV.
  std::fprintf(stderr, "ranking: %s\n", ranking->title);
  std::string line;
  // The header comes from the list's own column titles, each passed through csvField like the
  // cells.
  for (const RankingColumn& column : ranking->columns) line += (line.empty() ? "" : ",") + csvField(column.title);
  std::puts(line.c_str());
  for (const RankingRow& row : rows) {
    line.clear();
    for (std::size_t i = 0; i < row.cells.size(); ++i) line += (i == 0 ? "" : ",") + csvField(row.cells[i]);
    std::puts(line.c_str());
  }
  return 0;
}

void addRankingCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<RankingOptions>();
  CLI::App* ranking = app.add_subcommand("ranking", "print a ranking list of the web service as the ranking window fills it");
  ranking->add_option("--web", options->web, "web base address, e.g. http://127.0.0.1:8080/")->required();
  ranking->add_option("--command", options->command, "4045-4056, 4181 or 4182")->required();
  ranking->add_option("--market", options->market, "all, sh or sz")->check(CLI::IsMember({"all", "sh", "sz"}));
  // Process objects are torn down after every run, including failed ones.
  ranking->callback([options, &exitCode] {
    exitCode = runRanking(*options);
    destroyProcessObjects();
  });
}

}  // namespace

// Registration runs during static initialisation; the bool only forces the call.
[[maybe_unused]] const bool registered = registerCommand(&addRankingCommand);

}  // namespace ostrel::cli
