// ostrel-cli feed: CSV snapshot rows to a running server's feed port, each refused row
// reported with its line.
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "net/Socket.h"

namespace ostrel::cli {
namespace {

// A file of "-" means standard input.
struct FeedCommandOptions {
  std::string server;
  std::string tokenFile;
  std::string file = "-";
};

// Splits at the last colon, tries each resolved address in turn until one connects, and returns
// the socket, or -1 with error set.
int connectTo(const std::string& hostAndPort, std::string& error) {
  const std::size_t colon = hostAndPort.rfind(':');
  // The comma expression sets error and then returns -1.
  if (colon == std::string::npos || colon == 0) return error = "--server wants HOST:PORT", -1;
  const std::string host = hostAndPort.substr(0, colon), port = hostAndPort.substr(colon + 1);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return error = "cannot resolve " + host, -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) error = "cannot connect to " + hostAndPort;
  return fd;
}

// Every byte of the text in one piece, through the project's socket sender.
bool sendAll(int fd, const std::string& text) { return ostrel::sendAll(fd, text.data(), text.size(), text.size()); }

// Only the first line counts, trimmed of blanks at both ends; a file that cannot be read gives an
// empty string, which the caller reports as having no token.
std::string firstLineOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.erase(0, 1);
  return line;
}

int runFeed(const FeedCommandOptions& options) {
  const std::string token = firstLineOf(options.tokenFile);
  if (token.empty()) {
    std::fprintf(stderr, "feed: no token in %s\n", options.tokenFile.c_str());
    return kFailed;
  }
  std::ifstream file;
  if (options.file != "-") {
    file.open(options.file);
    if (!file) {
      std::fprintf(stderr, "feed: cannot read %s\n", options.file.c_str());
      return kFailed;
    }
  }
  std::istream& in = options.file == "-" ? std::cin : file;
  const std::string name = options.file == "-" ? "stdin" : options.file;
  std::string error;
  const int fd = connectTo(options.server, error);
  if (fd < 0) {
    std::fprintf(stderr, "feed: %s\n", error.c_str());
    return kFailed;
  }

  // The line number of each line sent; the server answers every line in order. Replies
  // are read while the rows go out, so a long input never fills both directions at once.
  std::vector<std::size_t> lineNumbers{0};  // 0: the token line
  std::mutex linesMutex;
  std::size_t replies = 0, refused = 0;
  bool tokenRefused = false;
  // Answers are matched to lines by their position: reply n belongs to lineNumbers[n], under the
  // mutex because the sender is still appending; the counters are read only after join.
  std::thread reader([&] {
    std::string buffer;
    char chunk[16384];
    while (true) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t start = 0;
      // A line without its newline stays in the buffer and is completed by the next recv.
      for (std::size_t newline; (newline = buffer.find('\n', start)) != std::string::npos; start = newline + 1) {
        const std::string reply = buffer.substr(start, newline - start);
        std::size_t line = 0;
        {
          std::lock_guard lock(linesMutex);
          line = replies < lineNumbers.size() ? lineNumbers[replies] : 0;
        }
        ++replies;
        if (reply == "OK") continue;
        // The "ERR " prefix is stripped; any other text that is not OK is shown whole.
        const std::string reason = reply.starts_with("ERR ") ? reply.substr(4) : reply;
        if (line == 0) {
          tokenRefused = true;
          std::fprintf(stderr, "feed: the server refused the token: %s\n", reason.c_str());
        } else {
          ++refused;
          std::fprintf(stderr, "%s:%zu: %s\n", name.c_str(), line, reason.c_str());
        }
      }
      buffer.erase(0, start);
    }
  });

  bool sent = sendAll(fd, "TOKEN " + token + "\n");
  std::string batch, line;
  std::size_t number = 0, rows = 0;
  while (sent && std::getline(in, line)) {
    ++number;
    // Blank lines are neither sent nor listed, yet they still advance number, so reported line
    // numbers match the file.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    {
      std::lock_guard lock(linesMutex);
      lineNumbers.push_back(number);
    }
    ++rows;
    batch += line;
    batch += '\n';
    // Lines go out as they come, so a poller piping its rows in is served at once.
    if (batch.size() > 1024 * 1024 || in.rdbuf()->in_avail() <= 0) {
      sent = sendAll(fd, batch);
      batch.clear();
    }
  }
  if (sent && !batch.empty()) sent = sendAll(fd, batch);
  ::shutdown(fd, SHUT_WR);
  reader.join();
  ::close(fd);

  if (tokenRefused) return kFailed;
  // The token also gets an answer, so rows + 1 replies are expected, and replies - 1 is the number
  // of rows answered.
  if (!sent || replies < lineNumbers.size()) {
    std::fprintf(stderr, "feed: the connection to %s ended after %zu of %zu lines\n", options.server.c_str(),
                 replies > 0 ? replies - 1 : 0, rows);
    return kFailed;
  }
  std::printf("fed %zu lines, refused %zu\n", rows, refused);
  // Refused rows exit with 2, the same value as kUsageError.
  return refused > 0 ? 2 : 0;
}

void addFeedCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<FeedCommandOptions>();
  CLI::App* feed =
      app.add_subcommand("feed", "CSV snapshot rows of the quote table to a running server's live feed");
  feed->add_option("--server", options->server, "the server's feed port as HOST:PORT")->required();
  feed->add_option("--token-file", options->tokenFile, "file holding the feed's token")->required();
  feed->add_option("file", options->file, "CSV file of snapshot rows with a header row, - for standard input");
  feed->callback([options, &exitCode] { exitCode = runFeed(*options); });
}

}  // namespace

[[maybe_unused]] const bool registered = registerCommand(&addFeedCommand);

}  // namespace ostrel::cli
