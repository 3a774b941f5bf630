#pragma once
// REQ_FORMULAS on the reference server: the formula set read from its readable folder,
// built into the formula document and enciphered. The set's version is the newest
// modification time of its files; a client that already holds that version (begin at or
// above it) gets "nothing new". An edited set is picked up at the next request.
#include <string>

#include "server/quote/QuoteServer.h"

namespace ostrel {

// Installs the handler; false (and the reason on stderr) when the folder holds no
// readable set now. The handler keeps serving whatever the folder holds later.
bool installFormulaHandler(QuoteServer& server, const std::string& directory, const std::string& key);

// What ostrel-server does with its --formulas-dir and --formula-key-file options: takes
// the key from the file when one is named (false on an unreadable or malformed key), and
// serves the folder, or the default set of the built-in data (see builtinDataDirectory)
// when none is named. False, with a message naming the folder, when no readable set is
// found there: a server without formulas is started only on purpose (--no-formulas).
bool installFormulaService(QuoteServer& server, std::string directory, const std::string& keyFile);

// "formulas" in the built-in data folder of that program directory; "" when it is missing.
std::string findFormulaSetDirectory(const std::string& programDirectory);

}  // namespace ostrel
