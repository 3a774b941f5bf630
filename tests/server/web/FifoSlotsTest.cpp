#include "server/web/FifoSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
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
  EXPECT_EQ(most.load(), 2);
}

}  // namespace
}  // namespace ostrel
