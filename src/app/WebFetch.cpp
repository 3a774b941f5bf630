#include "app/WebFetch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "net/HttpClient.h"

namespace ostrel {

void fetchInBackground(QObject* receiver, const std::string& url, const HttpClient* settingsFrom, WebFetchDone done) {
  const HttpProxy proxy = settingsFrom != nullptr ? settingsFrom->proxy() : HttpProxy{};
  QPointer<QObject> guard(receiver);
  QThreadPool::globalInstance()->start([guard, url, proxy, done = std::move(done)] {
    // A client of the fetch's own, with the transport the process-wide client would use.
    HttpClient client(true);
    client.setProxy(proxy);
    ByteBuffer body;
    const bool fetched = client.httpDownload(url, body);
    std::string text(reinterpret_cast<const char*>(body.data()), body.size());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, fetched, text = std::move(text), done] {
          // The receiver is only looked at here, on its own thread.
          if (guard) done(fetched, text);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace ostrel
