#pragma once
// At most a given number of holders at once, admitted strictly in the order they
// arrived. A plain semaphore or mutex lets a newcomer take a slot just freed before a
// thread that has waited long, so under a steady stream one waiter can lose for seconds;
// here each arrival draws a ticket, and ticket t may enter once t < left + slots, where
// left counts the holders that have left.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace ostrel {

class FifoSlots {
 public:
  explicit FifoSlots(std::size_t count) : slots_(count > 0 ? count : 1) {}
  FifoSlots(const FifoSlots&) = delete;
  FifoSlots& operator=(const FifoSlots&) = delete;

  // Holds a slot from construction (after waiting its turn) to destruction.
  class Held {
   public:
    explicit Held(FifoSlots& owner) : owner_(owner) { owner_.enter(); }
    ~Held() { owner_.leave(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    FifoSlots& owner_;
  };

  // Threads drawn a ticket but not yet admitted.
  std::size_t waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(issued_ - left_) - inside_;
  }

 private:
  void enter() {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = issued_++;
    turn_.wait(lock, [&] { return ticket < left_ + slots_; });
    ++inside_;
  }

  void leave() {
    {
      std::lock_guard lock(mutex_);
      --inside_;
      ++left_;
    }
    turn_.notify_all();
  }

  const std::size_t slots_;
  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t issued_ = 0;
  std::uint64_t left_ = 0;
  std::size_t inside_ = 0;
};

}  // namespace ostrel
