/*
 * Registers --post-message with --url and --desc, which CLI11 rejects unless --post-message is
 * also given. When the option was given, the command checks the URL, stamps the message with a
 * time and appends it through appendMessage. It then prints the new id, or the reason for failing
 * to stderr, and returns the exit code.
 */
#include "server/web/MessageCommand.h"

#include <cstdio>
#include <ctime>

#include "net/ServiceLink.h"
#include "server/web/NewsFiles.h"

namespace ostrel {

void addPostMessageOptions(CLI::App& app, PostMessageOptions& options) {
  options.post = app.add_option("--post-message", options.title,
                                "append a pop-up message with this title (UTF-8) to the data directory and exit");
  app.add_option("--url", options.url, "page of the posted message")->needs(options.post);
  app.add_option("--desc", options.description, "text of the posted message (UTF-8)")->needs(options.post);
}

std::optional<int> runPostMessageCommand(const PostMessageOptions& options, const std::string& dataDir, std::int64_t now) {
  // Nothing when the option was never registered or not given, so the caller can tell that no post
  // was asked for.
  if (options.post == nullptr || options.post->count() == 0) return std::nullopt;
  if (!options.url.empty() && !isWebLink(options.url)) {
    std::fprintf(stderr, "ostrel-server: cannot post the message: %s is not an http or https address or a path\n",
                 options.url.c_str());
    return 1;
  }
  StoredMessage message;
  message.title = options.title;
  message.url = options.url;
  message.description = options.description;
  // A positive now is used as given, which lets a caller fix the time; zero or less takes the
  // current clock.
  message.pubDate = now > 0 ? now : static_cast<std::int64_t>(std::time(nullptr));
  std::string error;
  const auto posted = appendMessage(dataDir, message, &error);
  if (!posted) {
    std::fprintf(stderr, "ostrel-server: cannot post the message: %s\n", error.c_str());
    return 1;
  }
  std::printf("message %d posted\n", posted->id);
  return 0;
}

}  // namespace ostrel
