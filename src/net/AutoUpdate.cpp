#include "net/AutoUpdate.h"

#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "net/Login.h"
#include "net/WebPaths.h"
#include "platform/FileReplace.h"
#include "platform/Trace.h"

extern char** environ;

namespace ostrel {
namespace {

constexpr const char* kFoundText = "发现新版本....";
constexpr const char* kStartText = "开始下载新版本....";
constexpr const char* kDoneText = "新版本下载完成.";
constexpr const char* kRestartText = "新版本下载完成，软件需要重新启动!";
constexpr const char* kNewFileSuffix = ".new";
constexpr auto kFoundPause = std::chrono::milliseconds(100);
constexpr mode_t kDefaultProgramMode = 0755;

mode_t programMode(const std::string& executablePath) {
  struct stat st;
  return ::stat(executablePath.c_str(), &st) == 0 ? (st.st_mode & 07777) : kDefaultProgramMode;
}

void removeUpdateFiles(const std::string& newPath) {
  ::unlink(newPath.c_str());
  ::unlink((newPath + kReleaseSignatureSuffix).c_str());
}

}  // namespace

std::string updateFailureText(const std::string& site) {
  return "新版本下载失败，请访问 " + site + " 手动下载新版本!";
}

UpdateFetch fetchSignedUpdate(HttpClient& client, const std::string& baseUrl, const std::string& executablePath,
                              const std::optional<ReleasePublicKey>& publicKey, int requestNumber,
                              const HttpProgress& progress) {
  const std::string newPath = executablePath + kNewFileSuffix;
  // A ".new" of an earlier attempt must not be installed in place of this one.
  removeUpdateFiles(newPath);
  const std::string request = std::to_string(requestNumber);
  ByteBuffer body, signature;
  if (!client.httpDownload(webAddress(baseUrl, WebPage::Update, {{"request", request}}), body, kUpdateChunkSize, {},
                           progress) ||
      !client.httpDownload(webAddress(baseUrl, WebPage::UpdateSignature, {{"request", request}}), signature,
                           kUpdateChunkSize)) {
    trace("-->update: download failed\n");
    return UpdateFetch::Failed;
  }
  // Verified before a byte is written: an unsigned or altered program never reaches disk.
  if (!publicKey || !verifyRelease(body.bytes(), signature.bytes(), *publicKey)) {
    trace("-->update: the signature does not verify\n");
    return UpdateFetch::Failed;
  }
  if (body.size() <= kMinUpdateBodySize) return UpdateFetch::TooSmall;
  // The program first: a ".new" without its signature is never installed.
  if (!replaceFile(newPath, body.data(), body.size(), programMode(executablePath)) ||
      !replaceFile(newPath + kReleaseSignatureSuffix, signature.data(), signature.size(), 0644)) {
    removeUpdateFiles(newPath);
    trace("-->update: cannot write the new program\n");
    return UpdateFetch::Failed;
  }
  return UpdateFetch::Written;
}

bool startUpdater(const std::string& programDirectory, const std::string& executablePath) {
  const std::string updater = programDirectory + kUpdaterProgram;
  std::string argument0 = updater, argument1 = executablePath;
  char* argv[] = {argument0.data(), argument1.data(), nullptr};
  pid_t child = 0;
  return ::posix_spawn(&child, updater.c_str(), nullptr, nullptr, argv, environ) == 0;
}

bool runAutoUpdate(HttpClient& client, const AutoUpdateSettings& settings, const AutoUpdateView& view) {
  view.status(kFoundText);
  std::this_thread::sleep_for(kFoundPause);
  view.status(kStartText);
  const HttpProgress progress = [&view](int value) {
    view.progress(value);
    return 0;
  };
  const UpdateFetch fetched =
      fetchSignedUpdate(client, settings.baseUrl, settings.executablePath,
                        releasePublicKeyFor(settings.programDirectory), randomRequestNumber(), progress);
  if (fetched == UpdateFetch::Failed) {
    view.message(updateFailureText(settings.site));
    return false;
  }
  view.status(kDoneText);
  view.message(kRestartText);
  // A failure to start is not reported: the old client ends either way and is started by hand.
  if (!startUpdater(settings.programDirectory, settings.executablePath))
    trace("-->update: cannot start the updater\n");
  return true;
}

std::string runningExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace ostrel
