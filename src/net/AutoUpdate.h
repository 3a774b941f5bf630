#pragma once
// The auto-update of the login thread: when the login names a newer version, download the
// new client and its signed manifest, check the manifest against the release public key,
// the program against the manifest's hash and the manifest's version against the running
// one, put the program beside the running one as "<executable>.new" (its manifest as
// ".new.sig") and start ostrel-update, which installs it once this client has ended. An
// update that fails says why, and the user goes on with the running version.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/HttpClient.h"
#include "platform/ReleaseManifest.h"

namespace ostrel {

// A body of this size or less is no program; it is not written.
inline constexpr std::size_t kMinUpdateBodySize = 10240;
inline constexpr std::size_t kUpdateChunkSize = 128;
inline constexpr const char* kUpdaterProgram = "ostrel-update";
inline constexpr const char* kUpdateMessageTitle = "提示";

// Where the update goes and what it shows; the texts are UTF-8.
struct AutoUpdateSettings {
  std::string baseUrl;         // the web service, ending with "/"
  std::string site;            // the web site named in the failure message
  std::string executablePath;  // the running client
  std::string programDirectory;  // with its trailing "/": ostrel-update and update.pub
};

// What the login dialog shows; called on the login thread.
struct AutoUpdateView {
  std::function<void(const std::string& text)> status;  // the status label
  std::function<void(int value)> progress;              // the bar and "下载进度:%d"
  std::function<void(const std::string& text)> message;  // a "提示" box; returns when closed
};

enum class UpdateFetch {
  Written,       // verified and longer than kMinUpdateBodySize: ".new" and ".new.sig" written
  TooSmall,      // verified but too small to be a program: nothing written
  Unreachable,   // the program or its manifest could not be downloaded
  BadSignature,  // the manifest does not verify against the release key
  NotNewer,      // the manifest's version is not above the running one
  OtherProgram,  // the manifest names another product or other program bytes
  NotWritten,    // verified, but ".new" could not be written
};

// "新版本下载失败，请访问 <site> 手动下载新版本!"
std::string updateFailureText(const std::string& site);
// The failure text, then why (for a failed outcome) and that the running version goes on.
std::string updateFailureMessage(const std::string& site, UpdateFetch why);

// Downloads, verifies and writes. Whatever the outcome other than Written, no ".new" and
// no ".new.sig" of an earlier attempt is left beside the executable.
UpdateFetch fetchSignedUpdate(HttpClient& client, const std::string& baseUrl, const std::string& executablePath,
                              const std::optional<ReleasePublicKey>& publicKey, std::int64_t runningVersion,
                              int requestNumber, const HttpProgress& progress);

// Starts ostrel-update from programDirectory with the executable path as its argument.
bool startUpdater(const std::string& programDirectory, const std::string& executablePath);

// The whole update of the login thread, texts included. True when the download was used
// (written or too small) and the updater was asked to start: the dialog then ends with
// Cancel so that this client ends. False after the failure message: the login goes on
// with the running version.
bool runAutoUpdate(HttpClient& client, const AutoUpdateSettings& settings, const AutoUpdateView& view);

// The running executable's path, "" when it cannot be found.
std::string runningExecutablePath();

}  // namespace ostrel
