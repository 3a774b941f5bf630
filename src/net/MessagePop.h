#pragma once
// The message pop-ups of the web service: the message page answers an XML document whose
// first msg element carries the newest message. A message is shown once: only an id above
// the last shown one is new.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/HttpClient.h"

namespace ostrel {

struct PopMessage {
  int id = 0;
  int typeId = 0;
  std::int64_t pubDate = 0;  // Unix seconds
  std::string title;         // UTF-8
  std::string url;
  std::string description;
  std::string link;          // url with id and user: the page a click opens
};

// The first msg element of the document: attributes id, typeid, pubdate (decimal) and the
// texts of its children title, url and desc. Nothing for a malformed document, a missing
// msg element or an attribute that is not a decimal number.
std::optional<PopMessage> parseMessagePop(std::string_view xml);

// The address of the message request for the user (percent-encoded).
std::string messagePopAddress(std::string_view baseUrl, std::string_view userName);

// The last shown message of one main window.
class MessageTracker {
 public:
  // The message with its link "url?id=N&u=user" when its id is above the last shown one
  // (which it then becomes); nothing otherwise.
  std::optional<PopMessage> accept(PopMessage message, std::string_view userName);
  int lastShownId() const { return lastShownId_; }
  const std::string& lastLink() const { return lastLink_; }

 private:
  int lastShownId_ = 0;
  std::string lastLink_;
};

// Fetches and parses the newest message; nothing when the fetch or the parse fails.
std::optional<PopMessage> fetchMessage(HttpClient& client, std::string_view baseUrl, std::string_view userName);

}  // namespace ostrel
