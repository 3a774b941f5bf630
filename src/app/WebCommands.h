#pragma once
// The menu commands that open a page of the web service: in the modal web-page dialog or in
// the system browser. Every address is built from the web base address; the user name is
// percent-encoded and goes only to the service's own pages. The browser pages are settings
// of run.ini (section WebPages) whose defaults lie under the base address.
#include <optional>
#include <string>

#include "market/StockId.h"

class QWidget;

namespace ostrel {

struct WebCommandContext {
  std::string webBase;      // ends with "/"
  std::string userName;     // UTF-8
  StockId stockId = 0;      // the current stock
  std::string runIniPath;   // empty: only the built-in defaults
};

enum class WebTarget { Dialog, Browser };

struct WebCommandPage {
  WebTarget target = WebTarget::Dialog;
  std::string url;
  std::string title;         // UTF-8, the dialog's title (empty for the browser)
  int width = 0;             // the dialog's size; 0 for the default size
  int height = 0;
};

// The page of a command, or nothing for a command that opens no web page.
std::optional<WebCommandPage> webCommandPage(int command, const WebCommandContext& context);

// Opens the page of the command: the dialog runs modally over parent, a browser page goes
// through QDesktopServices. False for a command that opens no web page.
bool runWebCommand(QWidget* parent, int command, const WebCommandContext& context);

// The news message's page in the web-page dialog "新闻速递" (notification kNewsMessage) when it is
// a page of the service (the session's web base address); a page of another site goes to
// the system browser once the user agrees; any other link is not opened.
void showNewsPage(QWidget* parent, const std::string& url);

}  // namespace ostrel
