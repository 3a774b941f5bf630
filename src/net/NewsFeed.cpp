/*
 * Splits the news page's text into title and link items, and fetches that text.
 */
#include "net/NewsFeed.h"

#include "net/WebPaths.h"

namespace ostrel {
namespace {

constexpr std::string_view kItemSeparator = "\r\n";

}  // namespace

std::vector<NewsItem> parseNewsText(std::string_view text) {
  std::vector<NewsItem> items;
  while (!text.empty()) {
    const std::size_t end = text.find(kItemSeparator);
    const std::string_view line = text.substr(0, end);
    // The last line needs no trailing separator, and a lone "\n" does not split. Example:
    // "A\tu1\r\n\r\nB" gives (A, u1) and (B, empty); the blank line is dropped.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + kItemSeparator.size());
    const std::size_t tab = line.find('\t');
    NewsItem item;
    item.title = std::string(line.substr(0, tab));
    // Tabs after the first one stay in the link.
    if (tab != std::string_view::npos) item.link = std::string(line.substr(tab + 1));
    if (!item.title.empty()) items.push_back(std::move(item));
  }
  return items;
}

std::optional<std::string> fetchNewsText(HttpClient& client, std::string_view baseUrl) {
  ByteBuffer body;
  if (!client.httpDownload(webAddress(baseUrl, WebPage::RollNews), body)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(body.data()), body.size());
}

}  // namespace ostrel
