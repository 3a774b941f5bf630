/*
 * Opens or reuses the frame's analysis windows, finding earlier ones among the frame's direct
 * children by C++ type and, for the long and short pools, by object name. Each ranking command
 * replaces any open ranking window, while the technical pool window and each long or short pool
 * window are made once per frame and reused. The diagnosis dialog lives only for its modal run.
 */
#include "app/AnalysisWindows.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "app/DiagnosisDialog.h"
#include "app/RankingWindow.h"
#include "app/StockPoolWindows.h"

namespace ostrel {
namespace {

constexpr const char* kRankingWindowName = "rankingWindow";
// The long and short pool windows share one type, so only these names tell them apart when they
// are looked up.
constexpr const char* kLongPoolWindowName = "longPoolWindow";
constexpr const char* kShortPoolWindowName = "shortPoolWindow";
// The technical pool window's size in pixels, centred on the content panel when it is shown.
constexpr int kPoolWindowWidth = 560;
constexpr int kPoolWindowHeight = 420;

// The windows have no meta-object of their own (findChild would match any QWidget), so
// the frame's children are told apart by their C++ type.
template <class Window>
std::vector<Window*> childrenOf(QWidget* frame, const QString& name = {}) {
  // children() lists only direct children, so windows parented to the frame are found but deeper
  // widgets are not.
  std::vector<Window*> found;
  for (QObject* child : frame->children())
    if (auto* window = dynamic_cast<Window*>(child); window != nullptr && (name.isEmpty() || window->objectName() == name))
      found.push_back(window);
  return found;
}

TechnicalPoolWindow* technicalPoolWindowOf(QWidget* frame) {
  const auto found = childrenOf<TechnicalPoolWindow>(frame);
  // The first match, or null when the frame has no technical pool window yet.
  return found.empty() ? nullptr : found.front();
}

// A rect of the frame's coordinates on the screen (the pool windows are tool windows).
QRect onScreen(QWidget* frame, QRect rect) { return QRect(frame->mapToGlobal(rect.topLeft()), rect.size()); }

}  // namespace

bool isRankingCommand(int command) { return rankingList(command) != nullptr; }

QDialog* openRankingWindow(QWidget* frame, int command, const AnalysisContext& context) {
  const RankingList* ranking = rankingList(command);
  // For any other command nothing is hidden or closed.
  if (ranking == nullptr) return nullptr;
  // The stock-selection (long / short pool) windows make way for the list.
  for (LongShortPoolWindow* pool : childrenOf<LongShortPoolWindow>(frame)) pool->hide();
  // One ranking window at a time: the one already open goes.
  for (RankingWindow* open : childrenOf<RankingWindow>(frame)) {
    // The old window is closed and its deletion deferred to the event loop, so the new window is
    // made while the old one still exists.
    open->setObjectName(QString());
    open->close();
    open->deleteLater();
  }
  // Parented to the frame, so the next command finds it with childrenOf and it goes with the
  // frame.
  auto* window = new RankingWindow(*ranking, context, frame);
  window->setObjectName(QString::fromLatin1(kRankingWindowName));
  // A window the user closes deletes itself and drops out of the frame's children.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->fetch();
  window->show();
  return window;
}

bool isDiagnosisCommand(int command) { return diagnosisKind(command) != nullptr; }

void runDiagnosis(QWidget* frame, int command, const AnalysisContext& context) {
  const DiagnosisKind* kind = diagnosisKind(command);
  if (kind == nullptr) return;
  // On the stack: exec blocks until the dialog closes, and it is destroyed on return.
  DiagnosisDialog dialog(*kind, context, frame);
  dialog.exec();
}

QWidget* createTechnicalPoolWindow(QWidget* frame, const AnalysisContext& context) {
  if (TechnicalPoolWindow* existing = technicalPoolWindowOf(frame)) return existing;
  auto* window = new TechnicalPoolWindow(context, frame);
  // Stays hidden until showTechnicalPoolWindow places and shows it.
  window->hide();
  return window;
}

QWidget* showTechnicalPoolWindow(QWidget* frame, QRect contentPanel, const AnalysisContext& context) {
  QWidget* window = createTechnicalPoolWindow(frame, context);
  // A visible window keeps its place and is not raised.
  if (window->isVisible()) return window;
  QRect rect(0, 0, kPoolWindowWidth, kPoolWindowHeight);
  // For a panel at (100, 50) of 800 x 600, the centre is (499, 349) and the window's top left is
  // (220, 140) in frame coordinates.
  rect.moveCenter(contentPanel.center());
  window->setGeometry(onScreen(frame, rect));
  window->show();
  window->raise();
  return window;
}

bool selectTechnicalPoolTab(QWidget* frame, int command, QRect contentPanel, const AnalysisContext& context) {
  // The pool-tab commands form one inclusive range.
  if (command < cmd::kFirstPoolTab || command > cmd::kLastPoolTab) return false;
  // The widget is made or found by createTechnicalPoolWindow, which returns only a
  // TechnicalPoolWindow.
  auto* window = static_cast<TechnicalPoolWindow*>(showTechnicalPoolWindow(frame, contentPanel, context));
  window->selectTab(command);
  return true;
}

QWidget* openLongShortPoolWindow(QWidget* frame, LongShortPool pool, const AnalysisContext& context) {
  const bool isLong = pool == LongShortPool::Long;
  const QString name = QString::fromLatin1(isLong ? kLongPoolWindowName : kShortPoolWindowName);
  const auto found = childrenOf<LongShortPoolWindow>(frame, name);
  LongShortPoolWindow* window = found.empty() ? nullptr : found.front();
  if (window == nullptr) {
    window = new LongShortPoolWindow(isLong ? kLongPool : kShortPool, context, frame);
    // Named once at creation, so the next open of the same pool finds this window.
    window->setObjectName(name);
  }
  // Runs on every open, so a reused window shows fresh data.
  window->refresh();
  window->show();
  window->raise();
  return window;
}

}  // namespace ostrel
