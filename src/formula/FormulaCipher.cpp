/*
 * Holds the formula cipher key behind a mutex and applies RC4 to byte buffers. setFormulaKey
 * checks a key before it replaces the shared string. formulaKey returns a copy taken under the
 * lock, so callers never keep a reference to the string that a later set overwrites.
 */
#include "formula/FormulaCipher.h"

#include <array>
#include <mutex>
#include <utility>

namespace ostrel {
namespace {

std::mutex keyMutex;
std::string& currentKey() {
  // A function-local static, so the default is in place on first use, whatever the order of static
  // initialization.
  static std::string key = kDefaultFormulaKey;
  return key;
}

}  // namespace

void rc4Apply(std::string_view key, std::uint8_t* bytes, std::size_t size) {
  if (key.empty()) return;
  std::array<std::uint8_t, 256> state;
  for (int i = 0; i < 256; ++i) state[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The uint8_t casts make every sum wrap modulo 256. The key bytes repeat cyclically over the
    // 256 schedule steps.
    j = static_cast<std::uint8_t>(j + state[i] + static_cast<std::uint8_t>(key[i % key.size()]));
    std::swap(state[i], state[j]);
  }
  std::uint8_t x = 0, y = 0;
  for (std::size_t n = 0; n < size; ++n) {
    x = static_cast<std::uint8_t>(x + 1);
    y = static_cast<std::uint8_t>(y + state[x]);
    std::swap(state[x], state[y]);
    bytes[n] ^= state[static_cast<std::uint8_t>(state[x] + state[y])];
  }
}

bool isValidFormulaKey(std::string_view key) {
  if (key.size() != kFormulaKeyLength) return false;
  for (char c : key) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

std::string formulaKey() {
  std::lock_guard lock(keyMutex);
  return currentKey();
}

bool setFormulaKey(std::string_view key) {
  if (!isValidFormulaKey(key)) return false;
  std::lock_guard lock(keyMutex);
  currentKey() = std::string(key);
  return true;
}

}  // namespace ostrel
