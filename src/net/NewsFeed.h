#pragma once
// The scrolling news of the main frame: the news page answers UTF-8 lines, each a title
// and a link separated by a tab.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/HttpClient.h"

namespace ostrel {

struct NewsItem {
  std::string title;  // UTF-8
  std::string link;   // empty when the line has none
};

// The text split at "\r\n" into items and each item at the first "\t" into title and link;
// items without a title are left out (the ticker shows only titles).
std::vector<NewsItem> parseNewsText(std::string_view text);

// The news text of the service; nothing when the fetch fails.
std::optional<std::string> fetchNewsText(HttpClient& client, std::string_view baseUrl);

}  // namespace ostrel
