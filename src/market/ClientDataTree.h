#pragma once
// The client's own data folder, process-wide: defaultDataRoot() (the program directory +
// "hqdata", or the XDG data folder) unless --data-dir chose another. Only what is one per
// client process reads it: the session's store, the user's stock list, the skin directory
// and the programs' start-up. Everything else is handed the DataTree it works on.
#include <string>

#include "market/DataTree.h"

namespace ostrel {

DataTree clientDataTree();
// Moves the client's folder for the rest of the run ("" returns to the default).
void setClientDataRoot(const std::string& root);

}  // namespace ostrel
