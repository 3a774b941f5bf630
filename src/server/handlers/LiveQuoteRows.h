#pragma once
// Quote-table rows as of a moment of today's session, kept per stock between requests:
// each request reads only the ticks that happened since the previous one, so a whole
// market can be brought up to the clock every few seconds.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "market/DataTree.h"
#include "market/SessionQuote.h"

namespace ostrel {

class LiveQuoteRows {
 public:
  // The stock's row from its tick file as of the cutoff; nothing when the file is missing
  // or damaged. A file that changed, or a cutoff earlier than the last one, starts over.
  std::optional<QuoteTableRow> rowAt(const std::string& tickPath, std::int64_t cutoff);

 private:
  struct Progress {
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t size = 0;
    std::int64_t cutoff = 0;
    std::size_t nextTick = 0;
    SessionQuote quote{QuoteSnapshot{}};
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Progress> progress_;
};

struct QuoteTableFile {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::vector<QuoteTableRow> rows;
};

// reportprice.dat: nothing when missing or shorter than its range; a short last row is
// left out.
std::optional<QuoteTableFile> readQuoteTableFile(const std::string& path);
std::optional<QuoteTableFile> parseQuoteTableFile(const std::vector<std::uint8_t>& bytes);

// Replaces every row of the cutoff's day by the stock's state as of the cutoff, read
// from the stock's tick file in tree (a row without a readable tick file stays as
// stored). True when any row was replaced.
bool bringUpToCutoff(std::vector<QuoteTableRow>& rows, const DataTree& tree, std::int64_t cutoff, LiveQuoteRows& live);

}  // namespace ostrel
