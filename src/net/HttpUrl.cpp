/*
 * Splits http and https addresses into the parts the socket client needs, resolves redirect
 * targets against a parsed address, and prepares addresses for traces and text for query values.
 * Percent decoding applies only to the user part; the path and query are kept as written.
 */
#include "net/HttpUrl.h"

#include <algorithm>
#include <charconv>

namespace ostrel {
namespace {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a % followed by two hex digits is decoded; a lone % or "%zz" stays as text.
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string withoutLineBreaks(std::string_view url) {
  std::string out;
  out.reserve(url.size());
  for (char c : url)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

std::optional<HttpUrl> parseHttpUrl(std::string_view url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  HttpUrl parsed;
  parsed.scheme = lowerCase(url.substr(0, schemeEnd));
  if (parsed.scheme == "https")
    parsed.port = HttpUrl::kDefaultHttpsPort;
  else if (parsed.scheme != "http")
    return std::nullopt;

  std::string_view rest = url.substr(schemeEnd + 3);
  const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view path = rest.substr(authorityEnd);
  if (const std::size_t hash = path.find('#'); hash != std::string_view::npos) path = path.substr(0, hash);
  parsed.path = path.empty() ? "/" : (path.front() == '/' ? std::string(path) : "/" + std::string(path));

  // The last @ splits the user part from the host, so an @ inside the password is kept.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    const std::size_t colon = userInfo.find(':');
    parsed.user = percentDecode(userInfo.substr(0, colon));
    if (colon != std::string_view::npos) parsed.password = percentDecode(userInfo.substr(colon + 1));
    // An empty user name sends no credentials, even when a password is given.
    parsed.hasCredentials = !parsed.user.empty();
    authority = authority.substr(at + 1);
  }
  // The last colon marks the port; a colon with nothing after it keeps the scheme's default port.
  const std::size_t colon = authority.rfind(':');
  std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view portText = authority.substr(colon + 1);
    if (!portText.empty()) {
      unsigned port = 0;
      const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
      if (ec != std::errc{} || end != portText.data() + portText.size() || port == 0 || port > 65535)
        return std::nullopt;
      parsed.port = static_cast<std::uint16_t>(port);
    }
  }
  if (host.empty() || host.size() > HttpUrl::kMaxHostLength) return std::nullopt;
  parsed.host = std::string(host);
  return parsed;
}

std::string resolveLocation(const HttpUrl& current, std::string_view location) {
  const std::size_t schemeEnd = location.find("://");
  if (schemeEnd != std::string_view::npos && location.find_first_of("/?#") > schemeEnd) return std::string(location);
  const std::string origin = current.scheme + "://" + current.host + ":" + std::to_string(current.port);
  if (location.starts_with("//")) return current.scheme + ":" + std::string(location);
  if (location.starts_with("/")) return origin + std::string(location);
  // Relative to the current path's directory (its query left out).
  std::string base = current.path.substr(0, current.path.find('?'));
  // Cut after the last /; for example, /a/b?x gives /a/, so "c" resolves to /a/c.
  base = base.substr(0, base.rfind('/') + 1);
  // A location that is only a query replaces the current query on the same path; for example,
  // /a/b?x with "?y" gives /a/b?y.
  if (location.starts_with("?")) base = current.path.substr(0, current.path.find('?'));
  return origin + base + std::string(location);
}

std::string addressForTrace(std::string_view url) {
  const std::string clean = withoutLineBreaks(url);
  const auto parsed = parseHttpUrl(clean);
  if (!parsed) {
    // Unreadable: keep only what precedes a query and any user part.
    std::string_view text = clean;
    text = text.substr(0, text.find_first_of("?#"));
    if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) text = text.substr(at + 1);
    return std::string(text);
  }
  return parsed->scheme + "://" + parsed->host + ":" + std::to_string(parsed->port) +
         parsed->path.substr(0, parsed->path.find('?'));
}

// Every byte outside the unreserved set becomes %XX in upper-case hex; a space becomes %20, and
// each byte of a multi-byte character is encoded separately.
std::string percentEncode(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace ostrel
