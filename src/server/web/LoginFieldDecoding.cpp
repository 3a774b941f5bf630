/*
 * Turns the client's substitute characters back into standard Base64 and drops CR and LF, then
 * decodes with libsodium. Any text the decoder does not consume entirely is rejected.
 */
#include "server/web/LoginFieldDecoding.h"

#include <sodium.h>

#include <vector>

namespace ostrel {

std::optional<std::string> decodeLoginField(std::string_view encoded) {
  std::string base64;
  base64.reserve(encoded.size());
  for (const char c : encoded) {
    switch (c) {
      case '!': base64 += '+'; break;
      case '_': base64 += '/'; break;
      case '-': base64 += '='; break;
      case '\r':
      case '\n': break;
      default: base64 += c;
    }
  }
  if (sodium_init() < 0) return std::nullopt;
  // Every 4 characters give at most 3 bytes; the extra 3 cover a final partial group.
  std::vector<unsigned char> bytes(base64.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), base64.data(), base64.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64.data() + base64.size()) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

}  // namespace ostrel
