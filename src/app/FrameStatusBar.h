#pragma once
// The main frame's status bar: the market summary (four indices and the counts of rising,
// falling and unchanged stocks) and, at the right, the state of the quote connection, so
// that a user sees when the data on the screen is stale.
#include <QStatusBar>

#include "net/IndexStatus.h"
#include "net/LinkHealth.h"

class QLabel;

namespace ostrel {

class FrameStatusBar : public QStatusBar {
 public:
  explicit FrameStatusBar(QWidget* parent = nullptr);

  // Replaces the summary area's texts.
  void showIndexStatus(const IndexStatus& status);
  void showLinkState(LinkState state);
  // A session on the local files: no connection to show.
  void showOffline();

  QLabel& summary() { return *summary_; }
  QLabel& link() { return *link_; }

 private:
  QLabel* summary_ = nullptr;
  QLabel* link_ = nullptr;
};

// The text of a connection state ("行情：已连接" ...) and its RGB colour.
const char* linkStateText(LinkState state);
std::uint32_t linkStateColour(LinkState state);

}  // namespace ostrel
