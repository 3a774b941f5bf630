#pragma once
// A DataSource that records what is asked of it; a test answers queued requests itself.
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "net/DataSource.h"

namespace ostrel::testing {

struct QueuedRequest {
  std::uint32_t code, id, begin, end;
  CompletionCallback callback;
  void* user;
};

class FakeDataSource : public DataSource {
 public:
  bool request(std::uint16_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end,
               ByteBuffer& target) override {
    std::lock_guard lock(mutex_);
    syncRequests.push_back({code, id, begin, end, nullptr, nullptr});
    if (!syncReply) return false;
    target = *syncReply;
    return true;
  }
  bool queueRequest(std::uint32_t code, std::uint32_t id, std::uint32_t begin, std::uint32_t end,
                    CompletionCallback callback, void* user) override {
    std::lock_guard lock(mutex_);
    queued.push_back({code, id, begin, end, callback, user});
    return true;
  }
  // Completes the oldest unanswered queued request.
  void answerNext(const ByteBuffer* payload) {
    QueuedRequest r;
    {
      std::lock_guard lock(mutex_);
      r = queued.at(answered++);
    }
    r.callback(r.id, r.user, payload, payload != nullptr);
  }
  std::size_t unanswered() {
    std::lock_guard lock(mutex_);
    return queued.size() - answered;
  }
  // Answers everything still open with no payload (what a stopping engine does).
  ~FakeDataSource() override {
    while (unanswered() > 0) answerNext(nullptr);
  }

  std::mutex mutex_;
  std::vector<QueuedRequest> syncRequests;
  std::vector<QueuedRequest> queued;
  std::size_t answered = 0;
  std::optional<ByteBuffer> syncReply;
};

// A reply payload: begin, end, then the records as given.
template <class Record>
ByteBuffer makePayload(std::uint32_t begin, std::uint32_t end, const std::vector<Record>& records) {
  ByteBuffer payload;
  payload.appendU32(begin);
  payload.appendU32(end);
  if (!records.empty()) payload.append(records.data(), records.size() * sizeof(Record));
  return payload;
}

}  // namespace ostrel::testing
