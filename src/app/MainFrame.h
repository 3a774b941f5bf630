#pragma once
// The main frame of the client, made after a good login: the menu bar, the command bar,
// the navigation panel at the left, the content panel with the pages and their tab row,
// and the status bar with the market summary and the state of the quote connection. It
// turns every menu item, button, key and view notification into a page switch, a view
// operation or a window of its own.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AnalysisWindows.h"
#include "net/IndexStatus.h"
#include "net/MessagePop.h"
#include "views/common/FrameNotifications.h"
#include "views/kline/KLineView.h"
#include "views/intraday/IntradayModel.h"

class QKeyEvent;
class QToolBar;

namespace ostrel {

class ContentPanel;
class FormulaLibrary;
class FrameJobs;
class MessagePopup;
class NewsTicker;
class FrameStatusBar;
class MarketDataStore;
class NavigationPanel;
class QuoteService;
class UserStockList;

struct FrameServices {
  KLineServices chart;                // data is filled in by the content panel
  DataSource* source = nullptr;       // feeds the intraday charts' other stocks (null: none)
  QuoteService* quotes = nullptr;     // whose connection state the status bar shows (null: none)
  UserStockList* users = nullptr;     // null: the process-wide list
  std::string webBase;                // base address of the web service, ending with "/"
  std::string runIniPath;             // the settings the web pages' addresses come from
  // The background thread of news, messages, the status summary and the heartbeat.
  bool backgroundJobs = false;
  // A session on the local files (脱机浏览): the status bar says "离线" and what needs the
  // service says so instead of trying.
  bool offline = false;
  // A message box titled "提示" (tests record the text instead).
  std::function<void(const QString& text)> notify;
};

class MainFrame : public QMainWindow, public FrameSink {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 680;
  static constexpr int kLinkCheckMs = 1000;

  MainFrame(MarketDataStore& store, FrameServices services, QWidget* parent = nullptr);
  ~MainFrame() override;

  // A menu or button command (cmd::) with its value (a stock for kAddUserStock and
  // kRemoveUserStock); false when the frame does not handle it.
  bool runCommand(int command, std::uint32_t value = 0);
  // A view's notification (notification::) with its two values; other codes are ignored.
  void notifyFrame(int code, std::uint32_t first, std::uint32_t second = 0) override;
  // Kept for the next stock opened: the charts then page through that list.
  void setBrowseList(std::vector<StockId> ids) override { nextBrowseList_ = std::move(ids); }
  // A key of the content panel before the page sees it (the page then gets it too); true
  // when the frame acted on it.
  bool handleKey(QKeyEvent* event);

  // The status bar's summary of a 700-byte index status reply.
  void showIndexStatus(const IndexStatus& status);

  // The newest pop-up message in the sliding window, one window reused while it is shown;
  // a click on it opens its page (notification kNewsMessage).
  void showMessage(const PopMessage& message);

  // Stops the background thread, the polling, the notifications and the timers; the
  // session can then go.
  void stopJobs();
  bool reloginRequested() const { return relogin_; }

  ContentPanel& content() { return *content_; }
  NavigationPanel& navigation() { return *navigation_; }
  FrameStatusBar& status() { return *status_; }
  NewsTicker& ticker() { return *ticker_; }
  QToolBar& commandBar() { return *commandBar_; }
  MarketDataStore& store() { return store_; }

 private:
  void buildCommandBar();
  void showPopupMenu(int button);
  void showQuoteTable();
  void showQuoteCategory(int category, int sortColumn = -1);
  void showUserStocks();
  void showKLine(int period);
  void showIntraday(IntradayMode mode, int subChart = 0, int sideKind = 0);
  void showIndex(StockId id);
  void openStock(StockId id, bool keepIntraday);
  void addUserStock(StockId id);
  void removeUserStock(StockId id);
  void showCompany();
  void showFormula(int formulaId);
  // The K-line page with the indicator tab settings (dialog 210), modal.
  void showFormulaChoice();
  void quickCommand(int number);
  void showAbout();
  // The ranking, diagnosis and stock-pool windows; false for another command.
  bool runAnalysisCommand(int command);
  // Commands that need the service: the analysis windows and the web pages.
  bool needsService(int command);
  AnalysisContext analysisContext();

  MarketDataStore& store_;
  FrameServices services_;
  UserStockList& users_;
  ContentPanel* content_ = nullptr;
  NavigationPanel* navigation_ = nullptr;
  FrameStatusBar* status_ = nullptr;
  QToolBar* commandBar_ = nullptr;
  NewsTicker* ticker_ = nullptr;
  QPointer<MessagePopup> popup_;
  std::string messageLink_;  // of the last pop-up message
  std::vector<StockId> nextBrowseList_;  // the list the next opened stock comes from
  std::unique_ptr<FrameJobs> jobs_;
  QTimer linkTimer_;
  bool relogin_ = false;
  bool stopped_ = false;
  bool constructed_ = false;
};

}  // namespace ostrel
