#pragma once
// Reverses the client's login encoding of the user name and password: standard Base64
// with "+" sent as "!", "/" as "_" and "=" as "-", and line breaks that may or may not
// have been stripped on the way.
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// The decoded bytes, or nothing when the text is not such an encoding.
std::optional<std::string> decodeLoginField(std::string_view encoded);

}  // namespace ostrel
