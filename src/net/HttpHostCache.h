#pragma once
// Host names the HTTP client has resolved, kept for the client's life so repeated
// downloads skip the resolver.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ostrel {

class HttpHostCache {
 public:
  // The dotted IPv4 address for a host: the host itself when it is one, else the cached
  // address, else the resolver's first IPv4 answer (then cached). Nothing when the
  // resolver knows no such host.
  std::optional<std::string> resolve(const std::string& host);

  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> addresses_;
};

}  // namespace ostrel
