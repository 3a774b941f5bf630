/*
 * Resolves host names to dotted IPv4 text through getaddrinfo and keeps successful answers in a
 * map guarded by a mutex. Failures are not stored, so they are tried again on the next call.
 */
#include "net/HttpHostCache.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "net/Socket.h"

namespace ostrel {

std::optional<std::string> HttpHostCache::resolve(const std::string& host) {
  if (parseIpv4(host)) return host;
  {
    std::lock_guard lock(mutex_);
    if (auto it = addresses_.find(host); it != addresses_.end()) return it->second;
  }
  // The lock is not held during the lookup, so two threads may resolve the same host; emplace
  // keeps whichever answer was stored first.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const bool ok = ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  ::freeaddrinfo(found);
  if (!ok) return std::nullopt;
  std::lock_guard lock(mutex_);
  addresses_.emplace(host, text);
  return std::string(text);
}

std::size_t HttpHostCache::size() const {
  std::lock_guard lock(mutex_);
  return addresses_.size();
}

}  // namespace ostrel
