#pragma once
// The results of the latest built-in calls and series operators of one evaluation, so
// that a formula asking for the same call with the same arguments again (STD(CLOSE,N) on
// two lines of BOLL, CLOSE-LC twice in each line of RSI) gets the series already computed.
// Only calls whose result depends on nothing but their arguments are kept; series
// arguments match by buffer, scalars by type and bits. A buffer's contents never change
// while it is allocated, so an entry stays right as long as every buffer it names (its
// series arguments and its result) stays allocated: the runtime keeps the results of the
// entries allocated and drops every entry that names a buffer the pool has freed.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formula/Value.h"

namespace ostrel {

class CallCache {
 public:
  // Entries kept; the least recently used goes first. Each holds one result buffer.
  static constexpr std::size_t kCapacity = 16;
  // The script engine passes at most 12 arguments.
  static constexpr std::size_t kMaximumArguments = 12;

  // The result of callee (any address that tells the callees apart) over arguments, or
  // nullptr.
  const Value* find(const void* callee, std::span<const Value> arguments);
  // Keeps the result unless an argument cannot be matched (strings, dates, errors).
  void insert(const void* callee, std::span<const Value> arguments, const Value& result);
  // Appends the result buffers of every entry.
  void appendResults(std::vector<const float*>& out) const;
  // Drops every entry naming a buffer for which live(buffer) is false; true when some
  // entry went.
  template <class Live>
  bool dropUnless(Live live) {
    const std::size_t before = entries_.size();
    std::erase_if(entries_, [&](const Entry& e) {
      for (std::size_t k = 0; k < e.count; ++k)
        if (e.arguments[k].type == ValueType::Series && !live(e.arguments[k].series)) return true;
      return e.result.isSeries() && !live(e.result.asSeries().data);
    });
    return entries_.size() != before;
  }
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Argument {
    ValueType type = ValueType::Empty;
    std::uint64_t bits = 0;  // integer, boolean or real bits; the length of a series
    const float* series = nullptr;
    friend bool operator==(const Argument&, const Argument&) = default;
  };
  struct Entry {
    const void* callee = nullptr;
    std::size_t count = 0;
    std::array<Argument, kMaximumArguments> arguments;
    Value result;
    std::uint64_t lastUse = 0;
  };
  static bool keyOf(std::span<const Value> arguments, std::array<Argument, kMaximumArguments>& key);
  bool matches(const Entry& e, const void* callee, std::span<const Value> arguments,
               const std::array<Argument, kMaximumArguments>& key) const;

  std::vector<Entry> entries_;
  std::uint64_t clock_ = 0;
};

}  // namespace ostrel
