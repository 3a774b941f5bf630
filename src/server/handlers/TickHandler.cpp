/*
 * Builds the tick reply from the whole tick file. On the cutoff's day the ticks up to the cutoff
 * are folded into a SessionQuote for the snapshot as of then; the snapshot and the visible ticks
 * later than the requested begin are then sent, compressed through the shared CompressedBodies.
 */
#include "server/handlers/TickHandler.h"

#include "server/handlers/ServerClock.h"
#include "market/SessionQuote.h"

namespace ostrel {

std::optional<QuoteReply> serveTicks(const std::string& tickPath, const RequestHeader& request,
                                     std::optional<std::int64_t> cutoff, CompressedBodies& bodies) {
  TickFile file;
  switch (readTickFile(tickPath, file)) {
    case FileState::Missing: return QuoteReply::nothingNew(request.begin, request.end);
    case FileState::Damaged: return std::nullopt;
    case FileState::Read: break;
  }
  QuoteSnapshot snapshot = file.snapshot;
  std::size_t visible = file.ticks.size();
  if (onCutoffDay(file.snapshot.time, cutoff)) {
    SessionQuote quote(file.snapshot);
    // Ticks are in time order, so the first one past the cutoff ends the visible prefix.
    visible = 0;
    while (visible < file.ticks.size() && file.ticks[visible].time <= *cutoff) quote.take(file.ticks[visible++]);
    snapshot = quote.snapshot(static_cast<std::int32_t>(*cutoff));
  }

  const auto requestBegin = static_cast<std::int64_t>(request.begin);
  std::vector<std::uint8_t> body;
  appendRecord(body, toWire(snapshot));
  // With no visible tick the reply's begin and end are both the snapshot's time.
  if (visible == 0) {
    if (snapshot.time <= requestBegin) return QuoteReply::nothingNew(request.begin, request.end);
    const auto at = static_cast<std::uint32_t>(snapshot.time);
    return QuoteReply::plain(at, at, std::move(body));
  }
  std::uint32_t first = 0, last = 0;
  for (std::size_t i = 0; i < visible; ++i) {
    const TickRecord& tick = file.ticks[i];
    if (tick.time <= requestBegin) continue;
    // first keeps the earliest sent tick's time; last still 0 after the loop means every visible
    // tick was at or before the requested begin.
    if (first == 0) first = static_cast<std::uint32_t>(tick.time);
    last = static_cast<std::uint32_t>(tick.time);
    appendRecord(body, toWire(tick));
  }
  if (last == 0) return QuoteReply::nothingNew(request.begin, request.end);
  return bodies.zlib(first, last, body);
}

}  // namespace ostrel
