/*
 * Runs the start-up sequence, then the background downloads, on a worker thread. Progress reaches
 * the dialog only while one is attached: dialogMutex_ makes posting and detaching exclusive, so
 * nothing is posted after detachDialog returns.
 */
#include "app/StartupThread.h"

#include "app/StartupDialog.h"
#include "formula/StoredFormulaSet.h"
#include "market/MarketDataStore.h"

namespace ostrel {

StartupThread::StartupThread(StartupDialog* dialog, std::vector<std::uint16_t> ports)
    : dialog_(dialog), ports_(std::move(ports)) {}

StartupThread::~StartupThread() { stop(); }

void StartupThread::step(int percent, const std::string& longText, const std::string& shortText) {
  std::lock_guard lock(dialogMutex_);
  if (dialog_) dialog_->postStep(percent, longText, shortText);
}

void StartupThread::detachDialog() {
  std::lock_guard lock(dialogMutex_);
  dialog_ = nullptr;
}

void StartupThread::run() {
  // Each call installs a new formula set on the store and hands the store to the sequence as its
  // operations.
  auto storeOf = []() -> SyncOperations& {
    MarketDataStore* store = MarketDataStore::instance();
    store->setFormulaSet(std::make_unique<StoredFormulaSet>(store->tree().formulaPath()));
    return *store;
  };
  // A cancel seen after the sequence returned still counts as failure.
  const bool ok = runStartupSync(storeOf, *this, ports_) && !cancelled();
  {
    std::lock_guard lock(dialogMutex_);
    if (dialog_) dialog_->postFinished(ok);
  }
  // The dialog is told first, so the background pass runs after the window has closed.
  if (ok) runBackgroundPass(*MarketDataStore::instance(), *this);
}

void stopStartupThread(std::unique_ptr<StartupThread>& thread) {
  if (!thread) return;
  thread->stop();
  thread.reset();
}

}  // namespace ostrel
