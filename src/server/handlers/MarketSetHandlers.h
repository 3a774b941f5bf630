#pragma once
// Answers built from the data sets that are read whole: the ex-rights events (pwr.dat,
// sent as stock headers each followed by its events), the finance records, the sector
// blocks and one stock's company information text.
//
// Each answer carries the stored begin and end; a set whose end is not later than the
// requested begin, or that holds nothing, is "nothing new". A missing market-wide file
// or any damaged file closes the connection without an answer; a stock without a
// company text is "nothing new", as a stock without bars is. The market-wide sets are
// compressed once per version of their file, kept in the cache.
#include <optional>
#include <string>

#include "server/quote/QuoteServer.h"
#include "server/handlers/FileReplyCache.h"

namespace ostrel {

std::optional<QuoteReply> serveExRights(FileReplyCache& cache, const std::string& pwrPath,
                                        const RequestHeader& request);
std::optional<QuoteReply> serveFinance(FileReplyCache& cache, const std::string& financePath,
                                       const RequestHeader& request);
std::optional<QuoteReply> serveBlocks(FileReplyCache& cache, const std::string& blocksPath,
                                      const RequestHeader& request);
std::optional<QuoteReply> serveCompanyText(const std::string& f10Path, const RequestHeader& request);

}  // namespace ostrel
