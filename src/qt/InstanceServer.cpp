/*
 * Serves the instance channel: a QLocalServer accepts later starts' connections, and a socket that
 * sends the show request line gets show_ run and the shown reply written before it is
 * disconnected. Reading and answering run in the UI thread's event loop through Qt signals;
 * frontWindow and bringToFront choose and raise the window shown.
 */
#include "qt/InstanceServer.h"

#include <QGuiApplication>
#include <QLocalSocket>
#include <QWindow>
#include <cstdio>

#include "platform/InstanceChannel.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

// More than any request a second start sends; a peer that sends more is not one.
constexpr qint64 kRequestLimit = 64;

bool isOrdinaryWindow(const QWindow* window) {
  const Qt::WindowType type = window->type();
  return window->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

}  // namespace

QWindow* frontWindow() {
  if (QWindow* modal = QGuiApplication::modalWindow()) return modal;
  if (QWindow* focused = QGuiApplication::focusWindow(); focused && isOrdinaryWindow(focused)) return focused;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (isOrdinaryWindow(window)) return window;
  }
  return nullptr;
}

void bringToFront() {
  QWindow* window = frontWindow();
  if (!window) return;
  // Only the minimized flag is cleared, so a maximized or full-screen window comes back as it was.
  if (window->windowStates() & Qt::WindowMinimized) window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
  window->raise();
  window->requestActivate();
}

InstanceServer::InstanceServer(const std::string& path, std::function<void()> show) : show_(std::move(show)) {
  const QString name = QString::fromStdString(path);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(name)) {
    // A first failure is taken as a leftover socket file: it is removed and listening is retried
    // once, and listening() then reports the outcome.
    QLocalServer::removeServer(name);
    if (!server_.listen(name)) {
      std::fprintf(stderr, "ostrel: cannot listen at %s: %s\n", path.c_str(), server_.errorString().toLocal8Bit().constData());
    }
  }
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] { accept(); });
}

void InstanceServer::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      // Checked before any full line arrives, so a peer that never sends a newline still cannot
      // grow the buffer past the limit.
      if (socket->bytesAvailable() > kRequestLimit) {
        socket->abort();
        return;
      }
      // A partial line waits for the next readyRead.
      if (!socket->canReadLine()) return;
      const QByteArray request = socket->readLine();
      if (request.toStdString() == kShowRequest) {
        trace("->a second start asks for the window\n");
        show_();
        socket->write(kShownReply.data(), static_cast<qint64>(kShownReply.size()));
        socket->flush();
      }
      // Any other line gets no reply; every complete line ends the connection.
      socket->disconnectFromServer();
    });
  }
}

}  // namespace ostrel
