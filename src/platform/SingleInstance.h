#pragma once
// One client per user. The first start holds the instance lock for its whole run and
// listens on the instance channel; a second start asks it through the channel to come to
// the front and ends without touching any file. A lock whose holder has ended is free
// again (flock goes with the process), and a socket file it left behind is only a name.
#include <chrono>
#include <string>

#include "platform/InstanceLock.h"

namespace ostrel {

struct SingleInstanceTimings {
  // Looking for the running client's channel, which it opens just after taking the lock.
  int channelTries = 20;
  std::chrono::milliseconds channelPause{50};
  // How long the running client may take to answer before it counts as not responding.
  std::chrono::milliseconds answerTimeout{2000};
  // A client that is ending (saving its data) or an updater at work holds the lock for a
  // while without answering: wait this long for the lock before acting.
  std::chrono::milliseconds releaseWait{5000};
  // SIGTERM, then SIGKILL, each given this long.
  std::chrono::milliseconds terminationGrace{2000};
};

enum class StartRole {
  First,       // this process holds the lock: run, and open the channel
  HandedOver,  // the running client came to the front: end now
  Failed,      // the lock is held by a client or updater that neither answers nor may be ended
  Unusable,    // the lock file cannot be used at all: end at once
};

// Decides this start's role. `lock` is the client's instance lock; it is held when the
// result is First. A running client of this executable and user that holds the lock but
// does not answer is ended and its place taken; no other process is ever signalled. A lock
// held by a program that is neither this client nor one installed beside it does not block
// the start: a fresh lock file takes the old one's name.
StartRole claimSingleInstance(InstanceLock& lock, const std::string& channelPath,
                              const SingleInstanceTimings& timings = {});

}  // namespace ostrel
