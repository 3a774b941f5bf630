#pragma once
// Records every completion callback it receives, for tests of the download engine.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "net/ByteBuffer.h"

namespace ostrel::testing {

struct Completion {
  std::uint32_t id;
  bool ok;
  bool hadPayload;
  std::vector<std::uint8_t> payload;
};

class CallbackRecorder {
 public:
  static void callback(std::uint32_t id, void* user, const ByteBuffer* payload, bool ok) {
    auto* self = static_cast<CallbackRecorder*>(user);
    Completion c{id, ok, payload != nullptr, {}};
    if (payload) c.payload.assign(payload->data(), payload->data() + payload->size());
    std::lock_guard lock(self->mutex_);
    self->completions_.push_back(std::move(c));
    self->changed_.notify_all();
  }

  bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return completions_.size() >= count; });
  }

  std::vector<Completion> completions() const {
    std::lock_guard lock(mutex_);
    return completions_;
  }

  // How many times each id was answered.
  std::map<std::uint32_t, int> answersPerId() const {
    std::map<std::uint32_t, int> counts;
    for (const auto& c : completions()) ++counts[c.id];
    return counts;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Completion> completions_;
};

}  // namespace ostrel::testing
