#pragma once
// Answers REQ_INDEX_STATUS: the status-bar summary (see net/IndexStatus.h) kept as
// indexstatus.dat in the data directory. Inside today's session the counts of rising,
// falling and unchanged stocks and the four indices' values are brought up to the cutoff
// from the quote table and the tick files; the indices are found in the code list by the
// names in their records.
#include <cstdint>
#include <optional>

#include "market/DataTree.h"
#include "server/quote/QuoteServer.h"
#include "server/handlers/LiveQuoteRows.h"

namespace ostrel {

// A missing summary, or one of any other length, closes the connection.
std::optional<QuoteReply> serveIndexStatus(const DataTree& tree, const RequestHeader& request,
                                           std::optional<std::int64_t> cutoff, LiveQuoteRows& live);

}  // namespace ostrel
