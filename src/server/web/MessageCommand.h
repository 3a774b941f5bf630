#pragma once
// ostrel-server --post-message TITLE --url URL --desc TEXT: appends one pop-up message to
// the data directory (a running server serves it at its next msg_pop request) and exits.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace ostrel {

struct PostMessageOptions {
  CLI::Option* post = nullptr;
  std::string title;
  std::string url;
  std::string description;
};

void addPostMessageOptions(CLI::App& app, PostMessageOptions& options);

// The exit code when --post-message was given (0 with the new id printed), else nothing.
std::optional<int> runPostMessageCommand(const PostMessageOptions& options, const std::string& dataDir, std::int64_t now);

}  // namespace ostrel
