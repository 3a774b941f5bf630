#include "net/ServiceLink.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "net/HttpUrl.h"

namespace ostrel {
namespace {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Browsers drop tabs and line breaks inside an address and take a backslash for a slash,
// so "java\tscript:" or "/\\host" would mean what it does not show.
bool hasOnlyPlainCharacters(std::string_view link) {
  return std::none_of(link.begin(), link.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7f || c == '\\';
  });
}

// The scheme in lower case, empty for a relative link (RFC 3986: a letter, then letters,
// digits, "+", "-" or "." up to the first ":", before any "/", "?" or "#").
std::string schemeOf(std::string_view link) {
  if (link.empty() || !std::isalpha(static_cast<unsigned char>(link.front()))) return {};
  std::size_t end = 1;
  while (end < link.size() && (std::isalnum(static_cast<unsigned char>(link[end])) || link[end] == '+' ||
                               link[end] == '-' || link[end] == '.')) {
    ++end;
  }
  if (end >= link.size() || link[end] != ':') return {};
  std::string scheme(link.substr(0, end));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// The authority of "scheme://authority/..." or "//authority/...", empty when none.
std::string_view authorityOf(std::string_view link) {
  const std::size_t slashes = link.find("//");
  if (slashes == std::string_view::npos || link.substr(0, slashes).find_first_of("/?#") != std::string_view::npos) {
    return {};
  }
  const std::string_view rest = link.substr(slashes + 2);
  return rest.substr(0, rest.find_first_of("/?#"));
}

// The link when a page may carry it, blanks around it removed.
std::optional<std::string_view> webLink(std::string_view link) {
  link = trimBlanks(link);
  if (link.empty() || !hasOnlyPlainCharacters(link)) return std::nullopt;
  const std::string scheme = schemeOf(link);
  if (!scheme.empty() && !parseHttpUrl(link)) return std::nullopt;  // another scheme, or no host
  // "http://service@elsewhere/" names elsewhere; a user part has no place in a link of ours.
  if (authorityOf(link).find('@') != std::string_view::npos) return std::nullopt;
  return link;
}

bool sameHost(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

ServiceLink resolveServiceLink(std::string_view base, std::string_view link) {
  const auto service = parseHttpUrl(base);
  const auto clean = webLink(link);
  if (!service || !clean) return {};
  const std::string absolute = schemeOf(*clean).empty() ? resolveLocation(*service, *clean) : std::string(*clean);
  const auto target = parseHttpUrl(absolute);
  if (!target) return {};
  return {sameHost(target->host, service->host) ? LinkTarget::ServicePage : LinkTarget::OtherSite, absolute};
}

bool isWebLink(std::string_view link) { return webLink(link).has_value(); }

}  // namespace ostrel
