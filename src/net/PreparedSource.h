#pragma once
// A data source that answers every synchronous request with one prepared payload: the way
// to hand a complete data set to a manager that takes its data only as a download (the
// demo market and the import write the code list and the blocks through it).
#include <utility>

#include "net/DataSource.h"

namespace ostrel {

class PreparedSource : public DataSource {
 public:
  explicit PreparedSource(ByteBuffer payload) : payload_(std::move(payload)) {}
  bool request(std::uint16_t, std::uint32_t, std::uint32_t, std::uint32_t, ByteBuffer& target) override {
    target = payload_;
    return true;
  }
  bool queueRequest(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, CompletionCallback, void*) override {
    return false;
  }

 private:
  ByteBuffer payload_;
};

}  // namespace ostrel
