/*
 * Builds a page by appending escaped fragments to body_ through chainable methods that each return
 * the page. html() wraps the body in a fixed head with inline style and puts the title in both the
 * title element and an h1. reply() packs that text into a WebReply with a UTF-8 HTML content type.
 */
#include "server/web/HtmlPage.h"

#include "net/ServiceLink.h"

namespace ostrel {

// Replaces the five characters that can end text, open markup or close a quoted attribute. For
// example, a<"b" becomes a&lt;&quot;b&quot;. Every other byte passes through unchanged.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

HtmlPage::HtmlPage(std::string_view title) : title_(title) {}

HtmlPage& HtmlPage::heading(std::string_view text) {
  body_ += "<h2>" + htmlEscape(text) + "</h2>\n";
  return *this;
}

HtmlPage& HtmlPage::paragraph(std::string_view text) {
  body_ += "<p>" + htmlEscape(text) + "</p>\n";
  return *this;
}

HtmlPage& HtmlPage::link(std::string_view href, std::string_view text) {
  // An href that isWebLink refuses becomes a plain paragraph of the text, with no anchor at all.
  if (!isWebLink(href)) return paragraph(text);
  body_ += "<p><a href=\"" + htmlEscape(href) + "\">" + htmlEscape(text) + "</a></p>\n";
  return *this;
}

// Rows are written cell by cell as given; a row need not have as many cells as there are headers.
HtmlPage& HtmlPage::table(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
  body_ += "<table>\n<tr>";
  for (const auto& header : headers) body_ += "<th>" + htmlEscape(header) + "</th>";
  body_ += "</tr>\n";
  for (const auto& row : rows) {
    body_ += "<tr>";
    for (const auto& cell : row) body_ += "<td>" + htmlEscape(cell) + "</td>";
    body_ += "</tr>\n";
  }
  body_ += "</table>\n";
  return *this;
}

std::string HtmlPage::html() const {
  // Every call rebuilds the whole document, so methods added afterwards still show up.
  return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + htmlEscape(title_) +
         "</title>\n<style>body{font-family:sans-serif;font-size:14px;margin:16px}"
         "table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 8px;text-align:right}"
         "th{background:#eee}h1{font-size:20px}h2{font-size:16px}</style></head>\n<body>\n<h1>" +
         htmlEscape(title_) + "</h1>\n" + body_ + "</body></html>\n";
}

WebReply HtmlPage::reply(int status) const {
  WebReply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = html();
  return reply;
}

// The given text is escaped by paragraph like any other text.
WebReply notFoundPage(std::string_view what) {
  HtmlPage page("未找到");
  page.paragraph(std::string("没有找到") + std::string(what) + "。");
  return page.reply(404);
}

}  // namespace ostrel
