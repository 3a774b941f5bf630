#pragma once
// Where a link that the web service sent (a news item's, a message's) may be opened. The
// service's own pages (http or https on the host of the web base address) open in the
// program's web-page dialog; an http or https address of another host may go to the system
// browser, after the user agrees; any other link (file:, javascript:, view-source:, data:,
// an address with credentials, control characters, blanks or backslashes, which browsers
// read in ways of their own) is refused.
#include <string>
#include <string_view>

namespace ostrel {

enum class LinkTarget { Refused, ServicePage, OtherSite };

struct ServiceLink {
  LinkTarget target = LinkTarget::Refused;
  std::string url;  // absolute, resolved against the base; empty when refused
};

// The link's place, blanks around it ignored; a relative link is taken against the base.
ServiceLink resolveServiceLink(std::string_view base, std::string_view link);

// Whether a page may carry the link at all: an http or https address, or a relative one,
// made of characters every browser reads alike.
bool isWebLink(std::string_view link);

}  // namespace ostrel
