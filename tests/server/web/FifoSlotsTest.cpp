#include "server/web/FifoSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace ostrel {
namespace {

void waitUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(done());
}

// The slot is held while five threads line up one after another; they then enter in
// the order they arrived (with one slot, each records its turn alone).
TEST(FifoSlotsTest, WaitersEnterInArrivalOrder) {
  FifoSlots slots(1);
  auto held = std::make_unique<FifoSlots::Held>(slots);
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) {
    threads.emplace_back([&, i] {
      const FifoSlots::Held turn(slots);
      order.push_back(i);
    });
    waitUntil([&] { return slots.waiting() == static_cast<std::size_t>(i + 1); });
  }
  held.reset();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(slots.waiting(), 0u);
}

// However the threads happen to be scheduled; how many overlap is the scheduler's choice.
TEST(FifoSlotsTest, NeverMoreHoldersThanSlots) {
  FifoSlots slots(2);
  std::atomic<int> inside{0}, most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        const FifoSlots::Held turn(slots);
        const int now = ++inside;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::yield();
        --inside;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GE(most.load(), 1);
  EXPECT_LE(most.load(), 2);
  EXPECT_EQ(slots.waiting(), 0u);
}

// Two holders each wait, slot in hand, until both are in: that can only end when the two
// slots are held at once. A third arrival then waits until one of them leaves.
TEST(FifoSlotsTest, BothSlotsAreHeldAtOnceAndAThirdWaits) {
  FifoSlots slots(2);
  std::latch bothInside(2);
  std::latch release(1);
  std::vector<std::thread> holders;
  for (int i = 0; i < 2; ++i) {
    holders.emplace_back([&] {
      const FifoSlots::Held turn(slots);
      bothInside.arrive_and_wait();
      release.wait();
    });
  }
  bothInside.wait();
  std::atomic<bool> thirdIn{false};
  std::thread third([&] {
    const FifoSlots::Held turn(slots);
    thirdIn = true;
  });
  waitUntil([&] { return slots.waiting() == 1; });
  EXPECT_FALSE(thirdIn);
  release.count_down();
  third.join();
  for (auto& holder : holders) holder.join();
  EXPECT_TRUE(thirdIn);
  EXPECT_EQ(slots.waiting(), 0u);
}

}  // namespace
}  // namespace ostrel
