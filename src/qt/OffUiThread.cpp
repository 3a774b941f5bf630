/*
 * Runs work on its own thread inside a local event loop, which the worker's queued quit ends.
 */
#include "qt/OffUiThread.h"

#include <QEventLoop>
#include <QMetaObject>
#include <thread>

namespace ostrel {

void runOffUiThread(const std::function<void()>& work) {
  QEventLoop loop;
  std::thread worker([&] {
    work();
    // Queued, the quit is handled in this thread even if work finishes before exec starts.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
}

}  // namespace ostrel
