#pragma once
// The news and the pop-up messages the web side serves, kept as text files in the "news"
// folder of the data directory: rollnews.txt holds the ticker's lines "title\tlink\r\n"
// (UTF-8), messages.txt one message per line "id\ttypeid\tpubdate\ttitle\turl\tdesc".
// Files are replaced whole (temporary file and rename) under a lock, so a message posted
// while the server runs is read either wholly or not at all.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr const char* kNewsFolder = "news";
inline constexpr const char* kRollNewsFile = "rollnews.txt";
inline constexpr const char* kMessagesFile = "messages.txt";
inline constexpr int kDefaultMessageType = 1;

struct StoredMessage {
  int id = 0;
  int typeId = kDefaultMessageType;
  std::int64_t pubDate = 0;
  std::string title;
  std::string url;
  std::string description;
};

std::string newsFolder(const std::string& dataDir);

// The ticker's text; nothing when the file is missing or unreadable.
std::optional<std::string> readRollNews(const std::string& dataDir);
// Writes the items as the ticker's lines (tabs and line breaks inside a field become
// blanks). False with a reason when the file cannot be written.
bool writeRollNews(const std::string& dataDir, const std::vector<std::pair<std::string, std::string>>& items,
                   std::string* error);

// Every readable message of the file, in file order; malformed lines are skipped.
std::vector<StoredMessage> readMessages(const std::string& dataDir);
std::optional<StoredMessage> newestMessage(const std::string& dataDir);

// Appends a message with the next id (one above the largest so far) and returns it. The
// file is rewritten whole under an exclusive lock.
std::optional<StoredMessage> appendMessage(const std::string& dataDir, StoredMessage message, std::string* error);

// The reply of msg_pop.php: an XML document with one msg element, texts escaped.
std::string messageXml(const StoredMessage& message);
// The document without a message.
std::string emptyMessageXml();

std::string xmlEscape(std::string_view text);

}  // namespace ostrel
