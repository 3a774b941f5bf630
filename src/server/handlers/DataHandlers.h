#pragma once
// The reference server's answers for market data, read from a data directory in the
// client's own layout: the code list, the quote table, daily and five-minute bars, ticks,
// ex-rights events, finance records, company information, sector blocks and the
// status-bar summary.
#include <cstddef>
#include <string>

#include "market/DataTree.h"
#include "server/quote/QuoteServer.h"
#include "server/handlers/CompressedBodies.h"
#include "server/handlers/ServerClock.h"

namespace ostrel {

// Registers the data handlers. Files are looked at every request, so the directory may
// change while the server runs (each file is replaced whole by its writer); the replies
// made from whole market-wide files are kept until their file changes.
//
// The clock decides how much of today's session exists: while it reads between 09:15
// and 15:00 market-local, the data of its day is served up to it (ticks, the quote table,
// the status summary and five-minute bars that have ended); today's daily bar is held
// back until the close, because a client stores a daily bar for good and builds
// today's bar from the live quote instead. At other times everything is served whole.
//
// Compressed bar and tick bodies are kept up to compressedCacheBytes (see
// CompressedBodies); 0 keeps none.
void installDataHandlers(QuoteServer& server, const DataTree& tree, ServerClock clock = systemClock(),
                         std::size_t compressedCacheBytes = CompressedBodies::kDefaultMaxBytes);

}  // namespace ostrel
