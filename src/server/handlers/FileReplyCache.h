#pragma once
// Replies made from one whole data file (the code list, the market-wide sets, the stored
// quote table), kept until the file changes: compressing a whole market's file at every
// request would cost more than sending it. A file is known by its device, inode, size and
// modification time, all read from the descriptor its bytes come from, so a file replaced
// whole (a new inode) or rewritten in place (a new size or time) is made again.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/quote/QuoteServer.h"

namespace ostrel {

// The answer to a requester that holds nothing, and from when on a requester already
// holds everything.
struct PreparedReply {
  QuoteReply whole;
  std::int64_t newAfter = 0;  // a request whose begin is at or past this is "nothing new"

  QuoteReply answer(const RequestHeader& request) const;
};

class FileReplyCache {
 public:
  // What a file's bytes make; nothing when the file is damaged.
  using Prepare = std::function<std::optional<PreparedReply>(const std::vector<std::uint8_t>& file)>;
  // Null when the file cannot be read; otherwise what prepare made of its present bytes
  // (prepare runs only when the file is new to the cache or has changed).
  using Outcome = std::shared_ptr<const std::optional<PreparedReply>>;

  Outcome get(const std::string& path, const Prepare& prepare);

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const Identity&) const = default;
  };
  struct Entry {
    Identity identity;
    Outcome outcome;
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace ostrel
