/*
 * Keeps the ticker lines and the pop-up messages as tab-separated text files under the data
 * directory's news folder, and renders a message as the msg_pop XML reply. Every write rewrites
 * the whole file through replaceFile. appendMessage also holds an exclusive flock on a separate
 * lock file while it finds the largest id, numbers the new message and writes, so posters going
 * through it are serialized. Readers take no lock and skip lines that do not parse. Field text is
 * flattened on write so that tabs and line breaks cannot split a record.
 */
#include "server/web/NewsFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/FileReplace.h"
#include "server/web/HtmlPage.h"

namespace ostrel {
namespace {

constexpr const char* kMessagesLock = "messages.lock";
// readText passes this cap to readFileBytes for both files.
constexpr std::size_t kMaxNewsFileSize = 4u * 1024 * 1024;
constexpr mode_t kFileMode = 0644;
// id, typeid, pubdate, title, url and desc; the last field takes the rest of the line.
constexpr int kMessageFields = 6;

// Turns each tab, CR and LF into a blank, so a field cannot add a column or a line to the record.
std::string fieldText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

std::optional<std::string> readText(const std::string& path) {
  auto bytes = readFileBytes(path, kMaxNewsFileSize);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

bool makeFolder(const std::string& dataDir, std::string* error) {
  const std::string folder = newsFolder(dataDir);
  // An existing folder counts as success; mkdir makes only the last level, so dataDir itself must
  // already exist.
  if (mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) return true;
  if (error) *error = folder + ": " + std::strerror(errno);
  return false;
}

template <class T>
bool decimal(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be one number in T's range: "12x", empty text or an out-of-range value all
  // fail.
  return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

std::optional<StoredMessage> parseMessageLine(std::string_view line) {
  std::vector<std::string_view> fields;
  // Cuts off the first five tab-ended fields; with fewer than five tabs the line is malformed.
  // Example: "3\t1\t42\tHi\t\tText" gives id 3, typeid 1, pubdate 42 and an empty url.
  while (fields.size() + 1 < kMessageFields) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  fields.push_back(line);
  StoredMessage message;
  if (!decimal(fields[0], message.id) || !decimal(fields[1], message.typeId) || !decimal(fields[2], message.pubDate))
    return std::nullopt;
  message.title = fields[3];
  message.url = fields[4];
  message.description = fields[5];
  return message;
}

std::string messageLine(const StoredMessage& message) {
  return std::to_string(message.id) + '\t' + std::to_string(message.typeId) + '\t' + std::to_string(message.pubDate) + '\t' +
         fieldText(message.title) + '\t' + fieldText(message.url) + '\t' + fieldText(message.description) + '\n';
}

// Holds an exclusive flock on the messages' lock file for its lifetime.
class MessagesLock {
 public:
  explicit MessagesLock(const std::string& dataDir) {
    // The lock sits on a file of its own that is never replaced, so every poster locks the same
    // file.
    fd_ = ::open((newsFolder(dataDir) + "/" + kMessagesLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    // flock waits until the lock is free; if it fails, the descriptor is closed and held() reports
    // false.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~MessagesLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

std::string newsFolder(const std::string& dataDir) { return dataDir + "/" + kNewsFolder; }

std::optional<std::string> readRollNews(const std::string& dataDir) {
  return readText(newsFolder(dataDir) + "/" + kRollNewsFile);
}

bool writeRollNews(const std::string& dataDir, const std::vector<std::pair<std::string, std::string>>& items,
                   std::string* error) {
  if (!makeFolder(dataDir, error)) return false;
  std::string text;
  // Ticker lines end in CR LF, unlike the messages file.
  for (const auto& [title, link] : items) text += fieldText(title) + '\t' + fieldText(link) + "\r\n";
  const std::string path = newsFolder(dataDir) + "/" + kRollNewsFile;
  if (replaceFile(path, text.data(), text.size(), kFileMode)) return true;
  if (error) *error = path + ": " + std::strerror(errno);
  return false;
}

std::vector<StoredMessage> readMessages(const std::string& dataDir) {
  std::vector<StoredMessage> messages;
  const auto text = readText(newsFolder(dataDir) + "/" + kMessagesFile);
  if (!text) return messages;
  std::string_view rest(*text);
  // Splits on LF and drops one trailing CR, so CR LF files parse too; a last line without an LF is
  // still read.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto message = parseMessageLine(line)) messages.push_back(std::move(*message));
  }
  return messages;
}

std::optional<StoredMessage> newestMessage(const std::string& dataDir) {
  const auto messages = readMessages(dataDir);
  const StoredMessage* newest = nullptr;
  for (const StoredMessage& message : messages) {
    // The largest id wins, whatever its place in the file; on equal ids the first one is kept.
    if (!newest || message.id > newest->id) newest = &message;
  }
  if (!newest) return std::nullopt;
  return *newest;
}

std::optional<StoredMessage> appendMessage(const std::string& dataDir, StoredMessage message, std::string* error) {
  if (!makeFolder(dataDir, error)) return std::nullopt;
  MessagesLock lock(dataDir);
  if (!lock.held()) {
    if (error) *error = newsFolder(dataDir) + "/" + kMessagesLock + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const std::string path = newsFolder(dataDir) + "/" + kMessagesFile;
  // A missing file reads as empty, which leaves largest at 0, so the first message gets id 1.
  std::string text = readText(path).value_or("");
  int largest = 0;
  for (const StoredMessage& old : readMessages(dataDir)) largest = std::max(largest, old.id);
  message.id = largest + 1;
  // Ends a last line that lacks its LF, so the new record starts on a line of its own.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += messageLine(message);
  if (!replaceFile(path, text.data(), text.size(), kFileMode)) {
    if (error) *error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return message;
}

std::string xmlEscape(std::string_view text) {
  // Control characters other than tab and line breaks are not allowed in XML 1.0; the
  // markup characters are escaped as in the HTML pages.
  std::string allowed(text);
  for (char& c : allowed)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
  return htmlEscape(allowed);
}

std::string messageXml(const StoredMessage& message) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<msgs><msg id=\"" + std::to_string(message.id) + "\" typeid=\"" +
         std::to_string(message.typeId) + "\" pubdate=\"" + std::to_string(message.pubDate) + "\"><title>" +
         xmlEscape(message.title) + "</title><url>" + xmlEscape(message.url) + "</url><desc>" +
         xmlEscape(message.description) + "</desc></msg></msgs>\n";
}

// Sent when there is no message to pop.
std::string emptyMessageXml() { return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<msgs></msgs>\n"; }

}  // namespace ostrel
