/*
 * Turns the message page's XML into a PopMessage and decides which messages are new. fetchMessage
 * downloads from messagePopAddress and passes the body to parseMessagePop. A MessageTracker's
 * accept then filters a message by id, keeping the highest one shown so far, and builds its click
 * link.
 */
#include "net/MessagePop.h"

#include <tinyxml2.h>

#include <charconv>

#include "net/HttpUrl.h"
#include "net/WebPaths.h"

namespace ostrel {
namespace {

// Depth-first in document order: an element's children are searched before its next sibling, so
// the first msg met anywhere in the tree is returned.
const tinyxml2::XMLElement* findMsg(const tinyxml2::XMLElement* element) {
  for (; element; element = element->NextSiblingElement()) {
    if (std::string_view(element->Name()) == "msg") return element;
    if (const auto* inner = findMsg(element->FirstChildElement())) return inner;
  }
  return nullptr;
}

template <class T>
bool decimalAttribute(const tinyxml2::XMLElement& element, const char* name, T& out) {
  const char* text = element.Attribute(name);
  if (!text) return false;
  std::string_view value(text);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  // Only spaces around the digits are accepted. A value that overflows T, such as an id beyond
  // int, fails like a non-number.
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
  return !value.empty() && ec == std::errc{} && end == value.data() + value.size();
}

std::string childText(const tinyxml2::XMLElement& element, const char* name) {
  const auto* child = element.FirstChildElement(name);
  const char* text = child ? child->GetText() : nullptr;
  // A missing child and a child without text both give an empty string.
  return text ? text : "";
}

}  // namespace

std::optional<PopMessage> parseMessagePop(std::string_view xml) {
  tinyxml2::XMLDocument document;
  if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return std::nullopt;
  const auto* msg = findMsg(document.FirstChildElement());
  if (!msg) return std::nullopt;
  PopMessage message;
  // All three attributes are required; missing title, url or desc texts are not.
  if (!decimalAttribute(*msg, "id", message.id) || !decimalAttribute(*msg, "typeid", message.typeId) ||
      !decimalAttribute(*msg, "pubdate", message.pubDate)) {
    return std::nullopt;
  }
  message.title = childText(*msg, "title");
  message.url = childText(*msg, "url");
  message.description = childText(*msg, "desc");
  return message;
}

std::string messagePopAddress(std::string_view baseUrl, std::string_view userName) {
  return webAddress(baseUrl, WebPage::MessagePop, {{"user", percentEncode(userName)}});
}

std::optional<PopMessage> MessageTracker::accept(PopMessage message, std::string_view userName) {
  // With lastShownId_ starting at 0, a message with id 0 or below is never accepted.
  if (message.id <= lastShownId_) return std::nullopt;
  lastShownId_ = message.id;
  message.link = message.url + webQuery(WebPage::NewsMessage, {{"message", std::to_string(message.id)},
                                                               {"user", percentEncode(userName)}});
  lastLink_ = message.link;
  return message;
}

std::optional<PopMessage> fetchMessage(HttpClient& client, std::string_view baseUrl, std::string_view userName) {
  ByteBuffer body;
  if (!client.httpDownload(messagePopAddress(baseUrl, userName), body)) return std::nullopt;
  return parseMessagePop(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

}  // namespace ostrel
