#pragma once
// The parts of an http:// or https:// address as the HTTP client uses them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

struct HttpUrl {
  static constexpr std::uint16_t kDefaultHttpPort = 80;
  static constexpr std::uint16_t kDefaultHttpsPort = 443;
  static constexpr std::size_t kMaxHostLength = 127;

  std::string scheme;    // lower case: "http" or "https"
  std::string user;      // percent-decoded; empty when the address has none
  std::string password;
  bool hasCredentials = false;
  std::string host;
  std::uint16_t port = kDefaultHttpPort;
  std::string path = "/";  // from the first "/" after the host, query included

  bool isHttps() const { return scheme == "https"; }
};

// Every carriage return and line feed removed (the login encoding puts line feeds into
// addresses; they must never reach the server).
std::string withoutLineBreaks(std::string_view url);

// Nothing for an address without "://", with another scheme, an empty host, a host longer
// than 127 characters or a port outside 1-65535.
std::optional<HttpUrl> parseHttpUrl(std::string_view url);

// The address a redirect's Location value names, resolved against the current one.
std::string resolveLocation(const HttpUrl& current, std::string_view location);

// The address for traces: scheme, host, port and path, without user, password, query and
// fragment (a login address carries the encoded password in its query).
std::string addressForTrace(std::string_view url);

// UTF-8 text percent-encoded for a query value: everything except A-Z a-z 0-9 - . _ ~.
std::string percentEncode(std::string_view utf8);

}  // namespace ostrel
