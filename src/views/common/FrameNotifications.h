#pragma once
// Where views, list windows and the keyboard wizard send their notifications: the main
// frame, or whoever hosts them in its place. The codes are those of `notification`.
#include <cstdint>

#include "platform/CommandNumbers.h"

namespace ostrel {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void notifyFrame(int code, std::uint32_t first, std::uint32_t second = 0) = 0;
};

}  // namespace ostrel
