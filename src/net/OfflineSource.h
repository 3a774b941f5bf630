#pragma once
// The data source of a session without a server (脱机浏览): every request fails at once,
// on the asking thread, so nothing connects and nothing waits; the store keeps showing
// what its files hold.
#include "net/DataSource.h"

namespace ostrel {

class OfflineSource : public DataSource {
 public:
  bool request(std::uint16_t, std::uint32_t, std::uint32_t, std::uint32_t, ByteBuffer&) override { return false; }
  bool queueRequest(std::uint32_t, std::uint32_t id, std::uint32_t, std::uint32_t, CompletionCallback callback,
                    void* user) override {
    if (callback) callback(id, user, nullptr, false);
    return true;
  }
};

}  // namespace ostrel
