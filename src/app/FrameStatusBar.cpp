/*
 * Shows the market summary as rich text in a stretching label on the left and the connection state
 * in a permanent label on the right, each coloured from a 0xRRGGBB value turned into a "#RRGGBB"
 * name.
 */
#include "app/FrameStatusBar.h"

#include <QLabel>

#include "app/IndexStatusText.h"

namespace ostrel {
namespace {

constexpr std::uint32_t kLinkGood = 0x008000;
constexpr std::uint32_t kLinkWaiting = 0xC07000;
constexpr std::uint32_t kLinkLost = 0xFF0000;

// Masks to the low 24 bits and prints six hex digits: 0x008000 becomes "#008000".
QString colourName(std::uint32_t rgb) { return QString::asprintf("#%06X", rgb & 0xFFFFFF); }

}  // namespace

const char* linkStateText(LinkState state) {
  switch (state) {
    case LinkState::Connecting: return "行情：正在连接";
    case LinkState::Connected: return "行情：已连接";
    case LinkState::Reconnecting: return "行情：正在重连";
    case LinkState::Offline: return "行情：离线，数据未更新";
  }
  // Reached only for a value outside the listed states.
  return "";
}

std::uint32_t linkStateColour(LinkState state) {
  switch (state) {
    case LinkState::Connected: return kLinkGood;
    case LinkState::Offline: return kLinkLost;
    // Connecting and Reconnecting share the waiting colour.
    default: return kLinkWaiting;
  }
}

FrameStatusBar::FrameStatusBar(QWidget* parent) : QStatusBar(parent) {
  summary_ = new QLabel(this);
  summary_->setTextFormat(Qt::RichText);
  link_ = new QLabel(this);
  addWidget(summary_, 1);
  addPermanentWidget(link_);
  // The label reads Connecting until the owner reports another state.
  showLinkState(LinkState::Connecting);
}

void FrameStatusBar::showIndexStatus(const IndexStatus& status) {
  QString html;
  for (const StatusPiece& piece : indexStatusPieces(status)) {
    // Escaped so that characters in a name are not read as markup.
    const QString text = QString::fromStdString(piece.text).toHtmlEscaped();
    // Bold pieces also get a fixed font and size; every piece is followed by a non-breaking space.
    html += piece.bold ? QString("<b style=\"color:%1; font-family:'宋体'; font-size:12pt\">%2</b>&nbsp;")
                             .arg(colourName(piece.rgb), text)
                       : QString("<span style=\"color:%1\">%2</span>&nbsp;").arg(colourName(piece.rgb), text);
  }
  summary_->setText(html);
}

void FrameStatusBar::showOffline() {
  link_->setText(QString::fromUtf8("离线"));
  // Uses its own text with the waiting colour, not one of the LinkState entries.
  link_->setStyleSheet(QString("color:%1").arg(colourName(kLinkWaiting)));
}

void FrameStatusBar::showLinkState(LinkState state) {
  link_->setText(QString::fromUtf8(linkStateText(state)));
  link_->setStyleSheet(QString("color:%1").arg(colourName(linkStateColour(state))));
}

}  // namespace ostrel
