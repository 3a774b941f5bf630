/*
 * Tests ProcessObject, a per-type object made on first use. instance() creates it once and returns
 * the same pointer afterwards. destroy() deletes it, and a later instance() makes a new one. A
 * null result from create() is kept, so create() is not tried again. destroyProcessObjects()
 * deletes every live object in ascending kTeardownRank order, whatever order they were created in.
 * The shared destroyed list is cleared at the end of each test that fills it.
 */
#include "platform/ProcessObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

// Filled by destructors with the rank of each object deleted, so tests can check teardown order.
std::vector<std::string> destroyed;

template <int Rank>
struct Ranked {
  static constexpr int kTeardownRank = Rank;
  ~Ranked() { destroyed.push_back(std::to_string(Rank)); }
};

struct FailsToInitialise {
  static constexpr int kTeardownRank = 50;
  // Counts calls to create(); two instance() calls must leave it at 1.
  static inline int attempts = 0;
  static std::unique_ptr<FailsToInitialise> create() {
    ++attempts;
    return nullptr;
  }
};

TEST(ProcessObjects, AccessorCreatesOnceAndDestroyResets) {
  auto* first = ProcessObject<Ranked<20>>::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ProcessObject<Ranked<20>>::instance(), first);
  ProcessObject<Ranked<20>>::destroy();
  EXPECT_FALSE(ProcessObject<Ranked<20>>::exists());
  EXPECT_EQ(destroyed, std::vector<std::string>{"20"});
  EXPECT_NE(ProcessObject<Ranked<20>>::instance(), nullptr);
  // Deletes the second Ranked<20> made by the line above, so later tests start with no live object
  // of this type.
  destroyProcessObjects();
  destroyed.clear();
}

TEST(ProcessObjects, FailedConstructionKeepsReturningNull) {
  EXPECT_EQ(ProcessObject<FailsToInitialise>::instance(), nullptr);
  EXPECT_EQ(ProcessObject<FailsToInitialise>::instance(), nullptr);
  EXPECT_EQ(FailsToInitialise::attempts, 1);
}

TEST(ProcessObjects, TeardownFollowsRankNotCreationOrder) {
  destroyed.clear();
  ProcessObject<Ranked<9>>::instance();
  ProcessObject<Ranked<1>>::instance();
  ProcessObject<Ranked<6>>::instance();
  destroyProcessObjects();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"1", "6", "9"}));
  EXPECT_FALSE(ProcessObject<Ranked<1>>::exists());
  destroyed.clear();
}

}  // namespace
}  // namespace ostrel
