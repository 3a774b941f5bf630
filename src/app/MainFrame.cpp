/*
 * Builds the main window and routes everything in it to runCommand. The menu bar and command-bar
 * actions carry a command number in their data; the content panel's keys go through handleKey and
 * its tab clicks through the show methods. A ticker sits above a splitter holding the navigation
 * and content panels, with a status bar below. When background jobs are asked for, FrameJobs
 * delivers news, pop-up messages, index status and code-list reloads through hooks that feed the
 * ticker, the message pop-up, the status bar and the store. stopJobs acts once, from the
 * destructor or earlier, and ends the jobs, the link timer and the content panel's attachment.
 */
#include "app/MainFrame.h"

#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/ContentPanel.h"
#include "app/FrameJobs.h"
#include "app/FrameMenus.h"
#include "app/FrameStatusBar.h"
#include "app/MessagePopup.h"
#include "app/NavigationPanel.h"
#include "app/NewsTicker.h"
#include "app/WebCommands.h"
#include "market/MarketDataStore.h"
#include "market/UserStockList.h"
#include "net/Login.h"
#include "net/QuoteService.h"
#include "platform/CommandNumbers.h"
#include "platform/SessionValues.h"
#include "views/common/ChartSettings.h"

namespace ostrel {
namespace {

// One entry per command-bar button. buildCommandBar stores the command in the action's data, and
// showPopupMenu later matches on that data to find the button's widget.
struct BarButton {
  const char* label;
  int command;
};
constexpr BarButton kButtons[] = {
    {"技术分析", cmd::kKLine},       {"即时分析", cmd::kIntraday},
    {"报价分析", cmd::kQuoteTable},  {"公司信息", cmd::kCompany},
    {"股票诊断", cmd::kTechnicalDiagnosis},    {"大盘决策", cmd::kStrategy},
    {"主图指标", cmd::kMainChartMenu}, {"复权处理", cmd::kAdjustMenu},
    {"分析周期", cmd::kPeriodMenu},  {"股票池", cmd::kPoolMenu},
    {"自选股", cmd::kUserStocks},    {"在线客服", cmd::kChatButton},
    {"荐股大赛", cmd::kContest},
};

// The pop-up menu of a command-bar button.
int popupMenuOf(int button) {
  // Any other command gives 0. kSpecialMenu has a menu but no entry in kButtons, so its menu finds
  // no button and opens at the pointer.
  switch (button) {
    case cmd::kMainChartMenu: return kMainChartMenuId;
    case cmd::kAdjustMenu: return kAdjustMenuId;
    case cmd::kSpecialMenu: return kSpecialMenuId;
    case cmd::kPeriodMenu: return kPeriodMenuId;
    case cmd::kPoolMenu: return kPoolMenuId;
    default: return 0;
  }
}

}  // namespace

// users_ reads services_ after the move, which works because services_ is declared before users_.
// The reference is fixed for the frame's life: the given list, else the process-wide one.
MainFrame::MainFrame(MarketDataStore& store, FrameServices services, QWidget* parent)
    : QMainWindow(parent),
      store_(store),
      services_(std::move(services)),
      users_(services_.users ? *services_.users : *UserStockList::instance()) {
  setWindowTitle(QString::fromUtf8(defaults::kWindowTitle));
  resize(kWidth, kHeight);
  // A function is passed rather than a fixed set, so the check marks come from ChartSettings each
  // time it is called.
  fillMenuBar(*menuBar(), [] { return checkedCommands(chartMenuChecks(*ChartSettings::instance())); });
  // Actions without data, such as submenu titles, run nothing.
  connect(menuBar(), &QMenuBar::triggered, this, [this](QAction* action) {
    if (action->data().isValid()) runCommand(action->data().toInt());
  });
  buildCommandBar();

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ticker_ = new NewsTicker(central);
  ticker_->setOnOpen([this](const std::string& link) { showNewsPage(this, link); });
  auto* splitter = new QSplitter(Qt::Horizontal, central);
  navigation_ = new NavigationPanel(store_, users_, services_.chart.library, this, splitter);
  content_ = new ContentPanel(store_, services_.chart, services_.source, this, splitter);
  content_->onKey = [this](QKeyEvent* event) { return handleKey(event); };
  // The quote and user-stock tabs go through their show methods rather than a plain page switch;
  // the K-line tab and the others only switch pages.
  content_->onTabClicked = [this](int page) {
    switch (page) {
      case kQuotePage: showQuoteTable(); break;
      case kUserStockPage: showUserStocks(); break;
      case kKLinePage: content_->showPage(kKLinePage); break;
      default: content_->showPage(page); break;
    }
  };
  splitter->addWidget(navigation_);
  splitter->addWidget(content_);
  splitter->setStretchFactor(1, 1);
  // The navigation panel starts at its own width and the content panel gets the rest of the 900;
  // stretch factor 1 gives all later resizing to the content panel.
  splitter->setSizes({NavigationPanel::kWidth, kWidth - NavigationPanel::kWidth});
  column->addWidget(ticker_);
  column->addWidget(splitter, 1);
  setCentralWidget(central);

  status_ = new FrameStatusBar(this);
  setStatusBar(status_);
  // Without a caller's notify, a message box titled "提示" is used.
  if (!services_.notify) {
    services_.notify = [this](const QString& text) {
      QMessageBox::information(this, QString::fromUtf8("提示"), text);
    };
  }
  if (services_.offline) status_->showOffline();
  // The link state is polled every kLinkCheckMs (1000 ms) and also shown at once, so the status
  // bar does not wait for the first tick.
  if (services_.quotes) {
    connect(&linkTimer_, &QTimer::timeout, this, [this] { status_->showLinkState(services_.quotes->linkState()); });
    linkTimer_.start(kLinkCheckMs);
    status_->showLinkState(services_.quotes->linkState());
  }

  if (services_.backgroundJobs) {
    FrameJobHooks hooks;
    hooks.news = [this](const std::string&, const std::vector<NewsItem>& items) { ticker_->setItems(items); };
    hooks.message = [this](const PopMessage& message) { showMessage(message); };
    hooks.indexStatus = [this](const IndexStatus& status) { showIndexStatus(status); };
    // The hook captures a plain pointer to the store, which must outlive the jobs; stopJobs ends
    // them first.
    MarketDataStore* session = &store_;
    hooks.reloadCodeList = [session] { session->loadAndUpdateCodeList(); };
    jobs_ = std::make_unique<FrameJobs>(this, std::move(hooks));
    jobs_->start();
  }
  createTechnicalPoolWindow(this, analysisContext());
  // Set only after everything above, including the technical pool window, has been made.
  constructed_ = true;
}

MainFrame::~MainFrame() { stopJobs(); }

// The stopped_ guard makes a later call, such as the destructor's after an explicit stop, a no-op.
void MainFrame::stopJobs() {
  if (stopped_) return;
  stopped_ = true;
  if (jobs_) jobs_->stop();
  linkTimer_.stop();
  content_->detach();
}

void MainFrame::buildCommandBar() {
  commandBar_ = addToolBar(QString::fromUtf8("命令栏"));
  commandBar_->setMovable(false);
  for (const BarButton& button : kButtons) {
    QAction* action = commandBar_->addAction(QString::fromUtf8(button.label));
    action->setData(button.command);
    connect(action, &QAction::triggered, this, [this, command = button.command] { runCommand(command); });
  }
}

void MainFrame::showPopupMenu(int button) {
  const int menuId = popupMenuOf(button);
  QMenu menu(this);
  fillMenu(menu, framePopupMenu(menuId), checkedCommands(chartMenuChecks(*ChartSettings::instance())));
  // Under its button when the command came from the bar, else at the pointer.
  QPoint at = QCursor::pos();
  // Example: a matching button 24 px high puts the menu at its widget's global (0, 24), just under
  // its bottom-left corner.
  for (QAction* action : commandBar_->actions())
    if (action->data().toInt() == button)
      if (QWidget* widget = commandBar_->widgetForAction(action)) at = widget->mapToGlobal(QPoint(0, widget->height()));
  // Only a chosen action with data runs a command; dismissing the menu gives null.
  if (QAction* chosen = menu.exec(at); chosen && chosen->data().isValid()) runCommand(chosen->data().toInt());
}

void MainFrame::showIndexStatus(const IndexStatus& status) { status_->showIndexStatus(status); }

// The link is kept in messageLink_ before the pop-up is refilled, since the click callback below
// ignores the link it is handed.
void MainFrame::showMessage(const PopMessage& message) {
  messageLink_ = message.link;
  // The window deletes itself when it closes (clicked or timed out); until then a newer
  // message refills it.
  if (!popup_) {
    // popup_ is a QPointer: once the pop-up deletes itself on close it reads null, and the next
    // message makes a new window.
    popup_ = new MessagePopup(this);
    popup_->setOnClick([this](const std::string&) { notifyFrame(notification::kNewsMessage, 0); });
  }
  popup_->fill(message);
  popup_->showMessage();
}

void MainFrame::showAbout() {
  QMessageBox::about(this, QString::fromUtf8("关于 Ostrel"),
                     QString::fromUtf8("%1\n\n版本 %2").arg(QString::fromUtf8(defaults::kWindowTitle)).arg(kProgramVersion));
}

}  // namespace ostrel
