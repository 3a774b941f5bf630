#pragma once
// The stream cipher of the formula set (RC4) and the key it is used with. Client and
// server share the key; it is a setting whose default is kDefaultFormulaKey.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

inline constexpr std::size_t kFormulaKeyLength = 61;
inline constexpr const char* kDefaultFormulaKey =
    "Ostrel formula set key 2f9c41d7-6a3e-4b85-9e12-c07d5a8b3e64 #";

// Enciphers or deciphers (the same operation) size bytes in place, with a fresh key
// schedule on every call. An empty key leaves the bytes unchanged.
void rc4Apply(std::string_view key, std::uint8_t* bytes, std::size_t size);

// The key in use: the default until setFormulaKey changes it.
std::string formulaKey();
// Accepts only a key of exactly kFormulaKeyLength printable ASCII characters; false (and
// the key unchanged) otherwise.
bool setFormulaKey(std::string_view key);
bool isValidFormulaKey(std::string_view key);

}  // namespace ostrel
