/*
 * Keeps up to kCapacity call results keyed by callee plus a flattened copy of the arguments. keyOf
 * turns each argument into a comparable Argument and matches checks an entry against that key.
 * find and insert both stamp entries with a rising clock, which decides the eviction.
 */
#include "formula/CallCache.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

bool CallCache::keyOf(std::span<const Value> arguments, std::array<Argument, kMaximumArguments>& key) {
  // More arguments than the key array holds, or any type outside the switch, makes the call
  // uncacheable: find misses and insert keeps nothing.
  if (arguments.size() > kMaximumArguments) return false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const Value& v = arguments[k];
    Argument a;
    a.type = v.type();
    switch (v.type()) {
      case ValueType::Empty: break;
      case ValueType::Integer: a.bits = static_cast<std::uint32_t>(v.asInteger()); break;
      case ValueType::Boolean: a.bits = v.asBoolean(); break;
      case ValueType::Real: {
        const double d = v.asReal();
        // Reals compare by bit pattern, so 0.0 and -0.0 are different keys.
        std::memcpy(&a.bits, &d, sizeof d);
        break;
      }
      case ValueType::Series:
        // A series matches only the same buffer with the same length, never equal contents held in
        // another buffer.
        a.series = v.asSeries().data;
        a.bits = v.asSeries().length;
        break;
      default: return false;
    }
    key[k] = a;
  }
  return true;
}

bool CallCache::matches(const Entry& e, const void* callee, std::span<const Value> arguments,
                        const std::array<Argument, kMaximumArguments>& key) const {
  // Only the first count key slots are written by keyOf, so only those are compared.
  if (e.callee != callee || e.count != arguments.size()) return false;
  for (std::size_t k = 0; k < e.count; ++k)
    if (!(e.arguments[k] == key[k])) return false;
  return true;
}

const Value* CallCache::find(const void* callee, std::span<const Value> arguments) {
  std::array<Argument, kMaximumArguments> key;
  if (!keyOf(arguments, key)) return nullptr;
  for (auto& e : entries_) {
    if (!matches(e, callee, arguments, key)) continue;
    // A hit counts as a use, moving the entry away from eviction.
    e.lastUse = ++clock_;
    return &e.result;
  }
  return nullptr;
}

void CallCache::insert(const void* callee, std::span<const Value> arguments, const Value& result) {
  Entry e;
  if (!keyOf(arguments, e.arguments)) return;
  e.callee = callee;
  e.count = arguments.size();
  e.result = result;
  e.lastUse = ++clock_;
  if (entries_.size() < kCapacity) {
    entries_.push_back(std::move(e));
    return;
  }
  // Full: the entry with the smallest lastUse is overwritten in place.
  auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                 [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
  *oldest = std::move(e);
}

void CallCache::appendResults(std::vector<const float*>& out) const {
  for (const auto& e : entries_)
    if (e.result.isSeries()) out.push_back(e.result.asSeries().data);
}

}  // namespace ostrel
