// The client's update download against the web side on loopback: the 10240-byte rule,
// manifests that do not verify or name an older version or other bytes, the failure
// message, and the whole road from login to the updater starting the new program.
#include "net/AutoUpdate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/Login.h"
#include "platform/InstanceLock.h"
#include "platform/FileReplace.h"
#include "server/web/UpdateEndpoint.h"
#include "support/LoopbackWeb.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Opens in binary mode so the bytes compare exactly. A file that cannot be opened reads as
// "<absent>", which stays distinct from an empty file that opens and yields "".
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string("<absent>");
}

// One above the running version, so a manifest built with the default passes the client's
// newer-than check.
constexpr std::int64_t kNewVersion = kProgramVersion + 1;

// Hashes `body` with SHA-256 and signs a manifest of that hash and `version`. Passing
// `kProgramVersion` or less builds the rollback cases, and passing another body builds the
// mismatch case.
std::string manifestOf(const std::string& body, const ReleaseSecretKey& key, std::int64_t version = kNewVersion) {
  ReleaseManifest manifest;
  manifest.version = version;
  manifest.programSha256 = sha256Of({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
  return signManifest(manifest, key);
}

// Collects what the client shows through the three callbacks, in the order statuses, progress,
// messages in which they are braced into `AutoUpdateView`. The lambdas capture `this`, so a
// `Recorded` must outlive any view it returns.
struct Recorded {
  std::vector<std::string> statuses, messages;
  std::vector<int> progress;
  AutoUpdateView view() {
    return {[this](const std::string& t) { statuses.push_back(t); }, [this](int v) { progress.push_back(v); },
            [this](const std::string& t) { messages.push_back(t); }};
  }
};

class AutoUpdateTest : public ::testing::Test {
 protected:
  // A root per process id keeps concurrent runs apart, and removing it first clears what an
  // aborted run left. The executable holds "old" with mode 0750, which the written ".new" must
  // copy. `update.pub` beside it carries the fresh public key as hex.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ostrel-auto-update-" + std::to_string(getpid()));
    fs::remove_all(root_);
    programDir_ = root_ / "client";
    fs::create_directories(programDir_);
    executable_ = (programDir_ / "ostrel").string();
    std::ofstream(executable_) << "old";
    fs::permissions(executable_, fs::perms(0750));
    pair_ = *generateReleaseKeyPair();
    std::ofstream(programDir_ / "update.pub") << toHex(pair_.publicKey) << "\n";
  }
  // The server is stopped before its files go away.
  void TearDown() override {
    server_.reset();
    fs::remove_all(root_);
  }

  // Serves `body` with `signature`; an empty signature answers 404.
  void serve(std::string body, std::string signature) {
    // Only this path is registered, so the handler below sees every request the client makes.
    WebRegistry registry;
    registry.add("ostrel/update.2.php", [body, signature](const WebRequest& request) {
      // Answers 404 unless pid is "5" and an id is present. A request without sig=1 gets the
      // program body, and one with it gets the manifest.
      if (request.param("pid") != "5" || !request.has("id")) return WebReply::notFound();
      if (request.param("sig") != "1") return WebReply::text(body);
      return signature.empty() ? WebReply::notFound() : WebReply::text(signature);
    });
    // Assigning replaces the previous server, so each call of `serve` in a loop starts from a
    // fresh one.
    server_ = testing::LoopbackWeb::serve(std::move(registry));
    ASSERT_TRUE(server_);
    baseUrl_ = server_->base();
  }

  // 4711 is passed as the id, which the handler above only requires to be present.
  UpdateFetch fetch() {
    HttpClient client(true);
    return fetchSignedUpdate(client, baseUrl_, executable_, pair_.publicKey, kProgramVersion, 4711, {});
  }
  // True if either download file is left, so one check covers a half-written pair.
  bool newFileExists() const { return fs::exists(executable_ + ".new") || fs::exists(executable_ + ".new.sig"); }

  fs::path root_, programDir_;
  std::string executable_, baseUrl_;
  ReleaseKeyPair pair_;
  std::unique_ptr<testing::LoopbackWeb> server_;
};

// Traces the size boundary: 10240 bytes gives `TooSmall` and writes nothing, while 10241 bytes
// gives `Written`. Comparing ".new.sig" with a second `manifestOf` call relies on signing the same
// manifest yielding the same text.
TEST_F(AutoUpdateTest, OnlyAVerifiedBodyLongerThan10240BytesIsWritten) {
  for (std::size_t size : {std::size_t{10240}, std::size_t{10241}}) {
    SCOPED_TRACE(size);
    const std::string body(size, 'N');
    serve(body, manifestOf(body, pair_.secretKey));
    const UpdateFetch fetched = fetch();
    if (size == 10240) {
      EXPECT_EQ(fetched, UpdateFetch::TooSmall);
      EXPECT_FALSE(newFileExists());
      continue;
    }
    ASSERT_EQ(fetched, UpdateFetch::Written);
    EXPECT_EQ(readText(executable_ + ".new"), body);
    EXPECT_EQ(readText(executable_ + ".new.sig"), manifestOf(body, pair_.secretKey));
    EXPECT_EQ(fs::status(executable_ + ".new").permissions(), fs::perms(0750)) << "the executable's own mode";
  }
}

TEST_F(AutoUpdateTest, BodyThatDoesNotVerifyNeverReachesTheDisk) {
  const std::string body(20000, 'N');
  const auto otherKey = generateReleaseKeyPair()->secretKey;
  const std::string good = manifestOf(body, pair_.secretKey);
  std::string flipped = good;
  flipped[flipped.size() - 3] ^= 1;  // in the signature's hex digits
  const auto bareSignature = signRelease({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()},
                                         pair_.secretKey);
  const struct {
    const char* name;
    std::string manifest;
    UpdateFetch outcome;
  } cases[] = {
      {"signed by another key", manifestOf(body, otherKey), UpdateFetch::BadSignature},
      {"signature altered", flipped, UpdateFetch::BadSignature},
      {"manifest cut short", good.substr(0, good.size() - 2), UpdateFetch::BadSignature},
      {"the bare signature of the program", std::string(bareSignature.begin(), bareSignature.end()),
       UpdateFetch::BadSignature},
      {"no manifest", "", UpdateFetch::Unreachable},
      // The server announces a newer version but serves an older signed program.
      {"an older release", manifestOf(body, pair_.secretKey, kProgramVersion - 1), UpdateFetch::NotNewer},
      {"the running release", manifestOf(body, pair_.secretKey, kProgramVersion), UpdateFetch::NotNewer},
      {"the manifest of other bytes", manifestOf(body + "x", pair_.secretKey), UpdateFetch::OtherProgram},
  };
  // Every case should end in the listed outcome with both ".new" files gone. The stale ".new"
  // files written first show that a failure removes an earlier download too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A ".new" of an earlier run must not survive a failed one either.
    std::ofstream(executable_ + ".new") << "stale";
    std::ofstream(executable_ + ".new.sig") << "stale";
    serve(body, c.manifest);
    // "no manifest" makes the handler answer 404 for sig=1, which the client reports as
    // `Unreachable` rather than as a bad signature.
    EXPECT_EQ(fetch(), c.outcome);
    EXPECT_FALSE(newFileExists());
  }
}

// A refused release says why, and the login goes on with the running program.
TEST_F(AutoUpdateTest, ARolledBackReleaseIsRefusedWithItsReason) {
  // Serves a correctly signed manifest whose version is one below the running one, so the only
  // reason to refuse is the rollback.
  const std::string body(20000, 'N');
  serve(body, manifestOf(body, pair_.secretKey, kProgramVersion - 1));
  Recorded shown;
  HttpClient client(true);
  // The fields are the update base, the site named in the failure message, the executable path and
  // the program directory with a trailing slash.
  const AutoUpdateSettings settings{baseUrl_, "http://www.example.org/", executable_, programDir_.string() + "/"};
  EXPECT_FALSE(runAutoUpdate(client, settings, shown.view()));
  // The message is two lines: the general failure text naming the site from `settings`, then the
  // reason for this outcome.
  EXPECT_EQ(shown.messages, std::vector<std::string>{"新版本下载失败，请访问 http://www.example.org/ 手动下载新版本!\n"
                                                     "服务器提供的版本不比当前版本新，已拒绝。将继续使用当前版本。"});
  EXPECT_FALSE(newFileExists());
  // The executable still holds "old", so the running program is untouched.
  EXPECT_EQ(readText(executable_), "old");
}

TEST_F(AutoUpdateTest, FailedDownloadShowsTheMessageWithTheSite) {
  // Starting and then dropping the server leaves a base URL on a loopback port that no longer
  // answers, so the download itself fails.
  serve("", "");
  const std::string deadBase = baseUrl_;
  server_.reset();
  Recorded shown;
  HttpClient client(true);
  const AutoUpdateSettings settings{deadBase, "http://www.example.org/", executable_, programDir_.string() + "/"};
  EXPECT_FALSE(runAutoUpdate(client, settings, shown.view()));
  // Both statuses are shown before the failure; no progress or completion status follows them.
  EXPECT_EQ(shown.statuses, (std::vector<std::string>{"发现新版本....", "开始下载新版本...."}));
  EXPECT_EQ(shown.messages, std::vector<std::string>{"新版本下载失败，请访问 http://www.example.org/ 手动下载新版本!\n"
                                                     "无法下载新版本或其签名。将继续使用当前版本。"});
  EXPECT_FALSE(newFileExists());
}

// A stand-in client larger than 10240 bytes: the new version records that it ran, and with
// which argument vector, beside itself.
std::string standIn(const std::string& version) {
  // The script writes version|$0|$# into "started" beside itself. An expected "new|<executable>|0"
  // therefore shows that the new version ran under the executable's path with no arguments.
  std::string script = "#!/bin/sh\nprintf '%s|%s|%s' " + version +
                       " \"$0\" \"$#\" > \"$(dirname \"$0\")/started\"\nexit 0\n";
  // The padding makes the script longer than 10240 bytes, so the fetch does not refuse it as too
  // small.
  script += "# " + std::string(12000, 'x') + "\n";
  return script;
}

// The whole road: the login names a newer version, the client downloads and verifies it,
// writes ".new", starts the real ostrel-update from its own directory and ends; the
// updater installs the new program and starts it.
TEST_F(AutoUpdateTest, LoginDownloadVerifyInstallAndRestart) {
  const fs::path runtime = root_ / "runtime";
  fs::create_directories(runtime);
  // The runtime directory is private to the owner. The lock taken below and the updater's locks
  // resolve there through `XDG_RUNTIME_DIR`.
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // the updater's locks, away from real ones
  // The real updater is copied into the program directory, which is where the client starts it
  // from.
  fs::copy_file(OSTREL_UPDATE_PATH, programDir_ / "ostrel-update");
  std::ofstream(executable_, std::ios::trunc) << standIn("old");

  const fs::path release = root_ / "release" / "ostrel";
  fs::create_directories(release.parent_path());
  std::ofstream(release) << standIn("new");
  std::string error;
  // This writes release.ost manifest as "ostrel.sig" beside the release; `loadUpdateRelease` below
  // refuses the release without it.
  ASSERT_TRUE(signReleaseFile(release.string(), kNewVersion, pair_.secretKey, &error)) << error;

  WebSettings settings;
  settings.dataDir = (root_ / "server").string();
  fs::create_directories(settings.dataDir);
  // The login reply reports a new version only against this latest version, which is one above the
  // running one.
  settings.latestVersion = kNewVersion;
  auto offered = loadUpdateRelease(release.string(), kNewVersion, &error);
  ASSERT_TRUE(offered) << error;
  server_ = testing::LoopbackWeb::serveWebSide(settings,
                                               [&](WebRegistry& registry) { addUpdateEndpoint(registry, offered); });
  ASSERT_TRUE(server_);
  baseUrl_ = server_->base();

  HttpClient client(true);
  const LoginResult login = requestLogin(client, baseUrl_, "demo", "demo");
  ASSERT_TRUE(login.reply.succeeded) << login.reply.failureText;
  // `newVersion` is what leads a client to run the update.
  ASSERT_TRUE(login.reply.newVersion);

  // This test is the running client: it holds the instance lock until it "ends".
  InstanceLock clientLock(InstanceLock::pathFor(kClientLockName));
  // Holding the client lock makes the updater wait, as it would while the old client still runs.
  ASSERT_TRUE(clientLock.tryLock());
  Recorded shown;
  const AutoUpdateSettings update{baseUrl_, "http://www.example.org/", executable_, programDir_.string() + "/"};
  ASSERT_TRUE(runAutoUpdate(client, update, shown.view()));
  EXPECT_EQ(shown.messages, std::vector<std::string>{"新版本下载完成，软件需要重新启动!"});
  EXPECT_EQ(shown.statuses.back(), "新版本下载完成.");
  EXPECT_FALSE(shown.progress.empty());
  // After half a second the target must be unchanged and ".new" still present, which shows the
  // updater is waiting on the lock.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(readText(executable_), standIn("old")) << "installed while the client still ran";
  EXPECT_TRUE(fs::exists(executable_ + ".new"));
  // Releasing the lock is the client "ending"; only now may the updater install the new program.
  clientLock.release();

  std::string started;
  // Polls for up to 10 s every 20 ms. The shell creates "started" at the redirection before printf
  // fills it, so an empty file does not count as started.
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(20ms)) {
    started = readText(programDir_ / "started");
    if (started != "<absent>" && !started.empty()) break;
  }
  EXPECT_EQ(started, "new|" + executable_ + "|0");
  EXPECT_EQ(readText(executable_), standIn("new"));
  EXPECT_FALSE(newFileExists());
  // The installed program now runs as the version its manifest names.
  EXPECT_EQ(runningReleaseVersion(executable_, pair_.publicKey, kProgramVersion), kNewVersion);
}

}  // namespace
}  // namespace ostrel
