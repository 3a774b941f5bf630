/*
 * Shows the company information (F10) of the store's current stock, one read-only tab per section.
 * reload records the current stock, asks the store for its F10 data and fills at once from
 * whatever the store already holds. onDataArrived fills again only when F10 data for that same
 * stock arrives, after refreshing the store's view copy. fill converts each section from GBK to
 * UTF-8, and falls back to the whole text or to a no-data tab. It rebuilds the tabs only when the
 * sections changed, keeping the shown tab index when it still exists.
 */
#include "app/CompanyPage.h"

#include <QLabel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/TextCodec.h"
#include "views/common/ChartSettings.h"

namespace ostrel {
namespace {

constexpr const char* kNoData = "暂无该股票的公司资料。";
constexpr const char* kWholeText = "公司资料";

}  // namespace

CompanyPage::CompanyPage(MarketDataStore& store, QWidget* parent) : QWidget(parent), store_(store) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  title_ = new QLabel(this);
  QFont font = title_->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 2);
  title_->setFont(font);
  tabs_ = new QTabWidget(this);
  tabs_->setDocumentMode(true);
  layout->addWidget(title_);
  layout->addWidget(tabs_, 1);
}

void CompanyPage::reload() {
  stock_ = store_.currentId();
  store_.requestData(kWantF10, false);
  fill();
}

void CompanyPage::onDataArrived(SeriesKind kind, StockId id) {
  // Arrivals for a stock left since reload, or of another kind, are dropped.
  if (kind != SeriesKind::F10 || id != stock_) return;
  store_.refreshViewCopy(kind);
  fill();
}

void CompanyPage::fill() {
  std::vector<std::pair<std::string, std::string>> sections;
  // A zero stock_ means no stock, so no copy is read and the page falls back to the no-data tab.
  // The copy is the one for the chart settings' period.
  StockCache* copy = stock_ != 0 ? store_.viewCopy(static_cast<int>(ChartSettings::instance()->period())) : nullptr;
  if (copy) {
    F10Series& f10 = copy->f10();
    for (const std::string& name : f10.sectionNames()) sections.emplace_back(gbkToUtf8(name), gbkToUtf8(f10.section(name)));
    // A short text has no sections: it is shown whole.
    if (sections.empty() && !f10.text().empty()) sections.emplace_back(kWholeText, gbkToUtf8(f10.text()));
  }
  // There is always at least one tab.
  if (sections.empty()) sections.emplace_back(kWholeText, kNoData);
  const std::string heading =
      stock_ == 0 ? std::string{} : codeText(stock_) + "  " + gbkToUtf8(store_.codeList().nameOf(stock_));
  title_->setText(QString::fromStdString(heading));
  // The title is set above on every call; the tabs are rebuilt only when a section changed, so an
  // unchanged refill keeps the tab shown and its scroll position.
  if (sections == sections_) return;
  const int shown = tabs_->currentIndex();
  sections_ = std::move(sections);
  // removeTab does not delete the page widget, so each one is deleted here.
  while (tabs_->count() > 0) {
    QWidget* page = tabs_->widget(0);
    tabs_->removeTab(0);
    delete page;
  }
  for (const auto& [name, text] : sections_) {
    auto* view = new QTextBrowser(tabs_);
    view->setPlainText(QString::fromStdString(text));
    tabs_->addTab(view, QString::fromStdString(name));
  }
  // If tab 2 was shown and the new sections make only two tabs, the index is out of range and the
  // first tab stays shown.
  if (shown >= 0 && shown < tabs_->count()) tabs_->setCurrentIndex(shown);
}

}  // namespace ostrel
