#pragma once
// Standard Base64 (RFC 4648, alphabet A-Z a-z 0-9 + /, "=" padding).
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

std::string base64Encode(std::string_view bytes);

// Nothing when the text is not canonical standard Base64 (wrong length, a character
// outside the alphabet, misplaced padding or non-zero padding bits).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace ostrel
