/*
 * Downloads, verifies and places a new client, then hands it to a separate updater. runAutoUpdate
 * shows the status texts, reads the release key and the running version, and calls
 * fetchSignedUpdate. That function clears old ".new" files, downloads the program and its
 * manifest, lets checkRelease judge them, and writes the program and then the manifest beside the
 * executable. Only a Written or TooSmall outcome goes on to startUpdater, which spawns
 * ostrel-update with the executable path. Any other outcome becomes a message through
 * updateFailureMessage.
 */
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
constexpr const char* kGoingOnText = "将继续使用当前版本。";
constexpr const char* kNewFileSuffix = ".new";
constexpr auto kFoundPause = std::chrono::milliseconds(100);
constexpr mode_t kDefaultProgramMode = 0755;

// The new program takes the running one's permission bits, special bits included; when stat fails
// it gets 0755.
mode_t programMode(const std::string& executablePath) {
  struct stat st;
  return ::stat(executablePath.c_str(), &st) == 0 ? (st.st_mode & 07777) : kDefaultProgramMode;
}

// Unlink failures, such as a file that is not there, are ignored.
void removeUpdateFiles(const std::string& newPath) {
  ::unlink(newPath.c_str());
  ::unlink((newPath + kReleaseSignatureSuffix).c_str());
}

}  // namespace

std::string updateFailureText(const std::string& site) {
  return "新版本下载失败，请访问 " + site + " 手动下载新版本!";
}

std::string updateFailureMessage(const std::string& site, UpdateFetch why) {
  // Written and TooSmall leave the reason empty, so the message is then just the failure text and
  // the note about going on.
  const char* reason = "";
  switch (why) {
    case UpdateFetch::Unreachable:
      reason = "无法下载新版本或其签名。";
      break;
    case UpdateFetch::BadSignature:
      reason = "新版本的签名无效，已丢弃。";
      break;
    case UpdateFetch::NotNewer:
      reason = "服务器提供的版本不比当前版本新，已拒绝。";
      break;
    case UpdateFetch::OtherProgram:
      reason = "新版本与其签名的清单不符，已丢弃。";
      break;
    case UpdateFetch::NotWritten:
      reason = "无法在程序目录中保存新版本。";
      break;
    case UpdateFetch::Written:
    case UpdateFetch::TooSmall:
      break;
  }
  return updateFailureText(site) + "\n" + reason + kGoingOnText;
}

UpdateFetch fetchSignedUpdate(HttpClient& client, const std::string& baseUrl, const std::string& executablePath,
                              const std::optional<ReleasePublicKey>& publicKey, std::int64_t runningVersion,
                              int requestNumber, const HttpProgress& progress) {
  const std::string newPath = executablePath + kNewFileSuffix;
  // A ".new" of an earlier attempt must not be installed in place of this one.
  removeUpdateFiles(newPath);
  // Both downloads carry the same request number, which ties the program to its manifest.
  const std::string request = std::to_string(requestNumber);
  ByteBuffer body, manifest;
  // Only the program download reports progress; the manifest download passes none.
  if (!client.httpDownload(webAddress(baseUrl, WebPage::Update, {{"request", request}}), body, kUpdateChunkSize, {},
                           progress) ||
      !client.httpDownload(webAddress(baseUrl, WebPage::UpdateSignature, {{"request", request}}), manifest,
                           kUpdateChunkSize)) {
    trace("-->update: download failed\n");
    return UpdateFetch::Unreachable;
  }
  // Checked before a byte is written: an unsigned, altered or older program never
  // reaches the disk.
  const std::string_view manifestText(reinterpret_cast<const char*>(manifest.data()), manifest.size());
  switch (checkRelease(body.bytes(), manifestText, publicKey, runningVersion)) {
    case ReleaseVerdict::Accepted:
      break;
    case ReleaseVerdict::BadSignature:
      trace("-->update: the manifest does not verify\n");
      return UpdateFetch::BadSignature;
    case ReleaseVerdict::NotNewer:
      trace("-->update: the release is not newer than the running program\n");
      return UpdateFetch::NotNewer;
    case ReleaseVerdict::OtherProgram:
      trace("-->update: the program is not the one its manifest names\n");
      return UpdateFetch::OtherProgram;
  }
  // The test is "<=", so a verified body of exactly 10240 bytes still counts as too small and
  // nothing is written.
  if (body.size() <= kMinUpdateBodySize) return UpdateFetch::TooSmall;
  // The program first: a ".new" without its manifest is never installed.
  if (!replaceFile(newPath, body.data(), body.size(), programMode(executablePath)) ||
      !replaceFile(newPath + kReleaseSignatureSuffix, manifest.data(), manifest.size(), 0644)) {
    // On a failed write both files are removed, so neither is left beside the executable without
    // the other.
    removeUpdateFiles(newPath);
    trace("-->update: cannot write the new program\n");
    return UpdateFetch::NotWritten;
  }
  return UpdateFetch::Written;
}

bool startUpdater(const std::string& programDirectory, const std::string& executablePath) {
  const std::string updater = programDirectory + kUpdaterProgram;
  std::string argument0 = updater, argument1 = executablePath;
  // argv needs non-const char pointers, hence the mutable string copies, which live until the
  // spawn returns.
  char* argv[] = {argument0.data(), argument1.data(), nullptr};
  pid_t child = 0;
  // The child's id is not used; success means only that the spawn started, not that the update was
  // installed.
  return ::posix_spawn(&child, updater.c_str(), nullptr, nullptr, argv, environ) == 0;
}

bool runAutoUpdate(HttpClient& client, const AutoUpdateSettings& settings, const AutoUpdateView& view) {
  view.status(kFoundText);
  // Keeps the "found" text on screen for 100 ms before the start text replaces it.
  std::this_thread::sleep_for(kFoundPause);
  view.status(kStartText);
  const HttpProgress progress = [&view](int value) {
    view.progress(value);
    return 0;
  };
  const auto publicKey = releasePublicKeyFor(settings.programDirectory);
  const std::int64_t running = runningReleaseVersion(settings.executablePath, publicKey, kProgramVersion);
  const UpdateFetch fetched = fetchSignedUpdate(client, settings.baseUrl, settings.executablePath, publicKey, running,
                                                randomRequestNumber(), progress);
  // TooSmall passes here too: the restart texts are shown and the updater is started even though
  // nothing was written.
  if (fetched != UpdateFetch::Written && fetched != UpdateFetch::TooSmall) {
    view.message(updateFailureMessage(settings.site, fetched));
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
  // readlink adds no terminator and cuts long paths silently, so one byte is held back and its
  // returned length is used directly; a failure gives "".
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace ostrel
