#pragma once
// The reference server's answers for the code list, the quote table and the daily and
// five-minute bars, read from a data directory in the client's own layout.
#include <string>

#include "server/QuoteServer.h"

namespace ostrel {

// Registers the handlers of REQ_CODE_LIST, REQ_QUOTE_TABLE, REQ_DAY_BARS and
// REQ_MIN5_BARS. Files are read at every request, so the directory may change while the
// server runs (each file is replaced whole by its writer).
void installDataHandlers(QuoteServer& server, const std::string& dataDir);

}  // namespace ostrel
