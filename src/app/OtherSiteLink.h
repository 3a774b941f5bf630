#pragma once
// A link of the service that leads to another site: it never opens inside the program, only
// in the system browser, and only once the user has agreed to the question that names it.
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace ostrel {

inline constexpr const char* kOtherSiteTitle = "提示";
inline constexpr const char* kOtherSiteQuestion = "此链接指向其他网站，是否在系统浏览器中打开？\n%1";

// Asks, then opens the address in the system browser. True when it was opened.
bool openOtherSite(QWidget* parent, const QUrl& url);

// In place of the question box and the system browser (tests); empty members restore them.
struct OtherSiteHooks {
  std::function<bool(const QString& question)> ask;
  std::function<void(const QUrl& url)> open;
};
void setOtherSiteHooks(OtherSiteHooks hooks);

}  // namespace ostrel
