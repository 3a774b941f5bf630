#pragma once
// Answers REQ_TICKS from fenbi/<id>.fbl: the snapshot followed by the ticks after the
// requested begin. Inside today's session only what has happened by the cutoff is sent,
// with the snapshot as of the last tick sent.
#include <cstdint>
#include <optional>
#include <string>

#include "server/quote/QuoteServer.h"
#include "server/handlers/CompressedBodies.h"

namespace ostrel {

// A day without any tick yet is answered with the snapshot alone, which tells the client
// to empty its list. Ticks already held (none later than the requested begin) are
// "nothing new"; a missing file is "nothing new"; a damaged one closes the connection.
std::optional<QuoteReply> serveTicks(const std::string& tickPath, const RequestHeader& request,
                                     std::optional<std::int64_t> cutoff, CompressedBodies& bodies);

}  // namespace ostrel
