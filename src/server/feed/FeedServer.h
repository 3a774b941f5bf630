#pragma once
// The feed port: a line protocol over TCP through which an operator's poller hands the
// server snapshots of the quote table during the session. The peer's first line is
// "TOKEN <token>"; a wrong token is answered "ERR bad token" and the connection closed.
// Then CSV text follows: a header row (see market/import/FeedRow.h), snapshot rows and, optionally,
// "close" to end the session's day. Every line gets one reply line, "OK" or "ERR
// <reason>", in order; the replies to a batch of lines are sent once their effects are in
// the data folder. A refused line changes nothing and the connection goes on.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "market/DataTree.h"
#include "server/feed/FeedDay.h"

namespace ostrel {

// The token of a token file: its first line without surrounding blanks. Empty with the
// reason when the file cannot be read or holds no token.
std::string readFeedToken(const std::string& path, std::string& error);

class FeedServer {
 public:
  FeedServer(DataTree tree, std::string token);
  ~FeedServer();
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  // Port 0 takes any free port. False with the reason when the port cannot be opened.
  bool start(std::uint16_t port, const std::string& bindAddress, std::string& error);
  std::uint16_t port() const { return port_; }
  void stop();

 private:
  void acceptLoop();
  void serve(int fd);
  bool tokenMatches(const std::string& offered) const;

  std::string token_;
  std::mutex dayMutex_;
  FeedDay day_;
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptThread_;
  std::mutex connectionsMutex_;
  struct Connection {
    int fd = -1;
    bool done = false;
    std::thread thread;
  };
  std::vector<std::unique_ptr<Connection>> connections_;
  bool stopping_ = false;
};

}  // namespace ostrel
