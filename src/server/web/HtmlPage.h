#pragma once
// The small readable HTML pages of the web side: UTF-8, every text escaped, no script.
#include <string>
#include <string_view>
#include <vector>

#include "server/web/WebRegistry.h"

namespace ostrel {

std::string htmlEscape(std::string_view text);

class HtmlPage {
 public:
  explicit HtmlPage(std::string_view title);

  HtmlPage& heading(std::string_view text);
  HtmlPage& paragraph(std::string_view text);
  // A link (href escaped as an attribute) when href is an http or https address or a
  // relative one; any other (javascript:, file:, ...) leaves the text alone, unlinked.
  HtmlPage& link(std::string_view href, std::string_view text);
  HtmlPage& table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);

  std::string html() const;
  WebReply reply(int status = 200) const;

 private:
  std::string title_;
  std::string body_;
};

// The page for a request whose stock, category or message is unknown (status 404).
WebReply notFoundPage(std::string_view what);

}  // namespace ostrel
