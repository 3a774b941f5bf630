#pragma once
// One web fetch off the UI thread: the download runs on Qt's global thread pool with a
// client of its own and the outcome comes back to the UI thread, to the receiver only if
// it still exists. The application waits for the pool when it ends, so no fetch outlives it.
#include <functional>
#include <string>

class QObject;

namespace ostrel {

class HttpClient;

using WebFetchDone = std::function<void(bool fetched, const std::string& body)>;

// settingsFrom (may be null) lends its proxy settings to the fetch's own client.
void fetchInBackground(QObject* receiver, const std::string& url, const HttpClient* settingsFrom, WebFetchDone done);

}  // namespace ostrel
