#pragma once
// Blocking work (web requests, server probes) run beside the UI thread: the caller waits
// for the result while the UI thread goes on painting, answering timers and the instance
// channel, and taking input.
#include <functional>

namespace ostrel {

// Runs `work` on a thread of its own and returns once it has finished, serving this
// thread's events meanwhile. Whatever `work` touches must not be touched by those events:
// callers disable the controls that could.
void runOffUiThread(const std::function<void()>& work);

}  // namespace ostrel
