// ostrel-update run as a child process over stand-in programs in a temporary directory,
// with its own copy of the updater and a test key pair beside it, and the per-user locks
// in a private runtime directory: what it installs, and the rollbacks, links and FIFOs it
// refuses.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FileReplace.h"
#include "platform/InstanceLock.h"
#include "platform/ReleaseManifest.h"
#include "update/Updater.h"

extern char** environ;

namespace ostrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string("<absent>");
}

void writeText(const fs::path& path, const std::string& text, fs::perms perms = fs::perms(0755)) {
  std::ofstream(path, std::ios::trunc) << text;
  fs::permissions(path, perms);
}

// A stand-in client: records which version ran, with what argument vector.
std::string standIn(const std::string& version) {
  return "#!/bin/sh\nprintf '%s|%s|%s' " + version + " \"$0\" \"$#\" > \"$(dirname \"$0\")/started\"\n";
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ostrel-update-" + std::to_string(getpid()));
    fs::remove_all(root_);
    runtime_ = root_ / "runtime";
    programDir_ = root_ / "my programs";
    fs::create_directories(runtime_);
    fs::create_directories(programDir_);
    fs::permissions(runtime_, fs::perms::owner_all);
    updater_ = programDir_ / "ostrel-update";
    fs::copy_file(OSTREL_UPDATE_PATH, updater_);
    pair_ = *generateReleaseKeyPair();
    writeText(programDir_ / "update.pub", toHex(pair_.publicKey) + "\n", fs::perms(0644));
    target_ = programDir_ / "stand in";
    writeText(target_, standIn("old"));
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path newFile() const { return target_.string() + ".new"; }
  fs::path signatureFile() const { return target_.string() + ".new.sig"; }
  fs::path started() const { return programDir_ / "started"; }

  // The stand-in of `name` as ".new", with its manifest of `version` as ".new.sig".
  void putNewVersion(const ReleaseSecretKey& key, const std::string& name = "new",
                     std::int64_t version = kNewVersion) {
    const std::string body = standIn(name);
    writeText(newFile(), body);
    writeText(signatureFile(), manifestOf(body, version, key), fs::perms(0644));
  }
  static std::string manifestOf(const std::string& body, std::int64_t version, const ReleaseSecretKey& key) {
    ReleaseManifest manifest;
    manifest.version = version;
    manifest.programSha256 = sha256Of({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
    return signManifest(manifest, key);
  }
  static constexpr std::int64_t kNewVersion = kProgramVersion + 1;

  // Starts the updater with these arguments after its name; standard output and error go
  // to a file so the test can check that it stays silent.
  pid_t startUpdater(const std::vector<std::string>& arguments) {
    std::vector<std::string> strings{updater_.string()};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime_.string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (root_ / "output").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  static int exitCodeOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int runUpdater(const std::vector<std::string>& arguments) { return exitCodeOf(startUpdater(arguments)); }

  // The stand-in writes its record after the updater has ended; give it a moment.
  std::string waitForStart() {
    for (auto until = Clock::now() + 30s; Clock::now() < until; std::this_thread::sleep_for(10ms)) {
      const std::string text = readText(started());
      if (!text.empty() && text != "<absent>") return text;
    }
    return "<not started>";
  }
  std::string expectedStart(const std::string& version) const { return version + "|" + target_.string() + "|0"; }
  std::string output() const {
    const std::string text = readText(root_ / "output");
    return text == "<absent>" ? "" : text;
  }

  fs::path root_, runtime_, programDir_, updater_, target_;
  ReleaseKeyPair pair_;
};

// The client passes its path unquoted; a blank in it splits it into several arguments.
TEST_F(UpdaterTest, PathWithABlankIsTakenWholeAndTheNewVersionStarts) {
  putNewVersion(pair_.secretKey);
  const std::string path = target_.string();
  const auto blank = path.find(' ');
  ASSERT_EQ(runUpdater({path.substr(0, blank), path.substr(blank + 1, path.find(' ', blank + 1) - blank - 1),
                        path.substr(path.find(' ', blank + 1) + 1)}),
            0);
  EXPECT_EQ(waitForStart(), expectedStart("new"));
  EXPECT_EQ(readText(target_), standIn("new"));
  EXPECT_FALSE(fs::exists(newFile()));
  EXPECT_FALSE(fs::exists(signatureFile()));
  EXPECT_EQ(output(), "");
  for (const auto& entry : fs::directory_iterator(programDir_))
    EXPECT_EQ(entry.path().string().find(".XXXXXX"), std::string::npos);
}

TEST_F(UpdaterTest, WaitsForTheOldClientAndReplacesSoonAfterItEnds) {
  putNewVersion(pair_.secretKey);
  InstanceLock oldClient((runtime_ / "ostrel.lock").string());
  ASSERT_TRUE(oldClient.tryLock());
  const pid_t updater = startUpdater({target_.string()});
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(readText(target_), standIn("old")) << "replaced while the old client still ran";
  EXPECT_TRUE(fs::exists(newFile()));
  oldClient.release();
  // At its bound the updater gives up and replaces nothing, so a replacement at all shows
  // that it followed the client's end; how soon is a matter of polling and the scheduler.
  EXPECT_EQ(exitCodeOf(updater), 0);
  EXPECT_EQ(readText(target_), standIn("new"));
  EXPECT_FALSE(fs::exists(newFile()));
  EXPECT_EQ(waitForStart(), expectedStart("new"));
}

TEST_F(UpdaterTest, WithoutANewFileTheProgramIsStartedAgain) {
  ASSERT_EQ(runUpdater({target_.string()}), 0);
  EXPECT_EQ(waitForStart(), expectedStart("old"));
  EXPECT_EQ(readText(target_), standIn("old"));
}

TEST_F(UpdaterTest, ReadOnlyNewFileGivesTheTargetItsOldModeAndItRuns) {
  putNewVersion(pair_.secretKey);
  fs::permissions(newFile(), fs::perms(0444));
  fs::permissions(target_, fs::perms(0750));
  ASSERT_EQ(runUpdater({target_.string()}), 0);
  EXPECT_EQ(waitForStart(), expectedStart("new"));
  EXPECT_EQ(fs::status(target_).permissions(), fs::perms(0750));
  EXPECT_FALSE(fs::exists(newFile()));
}

TEST_F(UpdaterTest, MissingOrBadSignatureReplacesNothingAndRemovesTheDownload) {
  const auto otherKey = generateReleaseKeyPair()->secretKey;
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"missing signature", [&] { fs::remove(signatureFile()); }},
      {"signature by another key", [&] { putNewVersion(otherKey); }},
      {"body changed after signing", [&] { std::ofstream(newFile(), std::ios::app) << "echo extra\n"; }},
      {"manifest cut short", [&] { fs::resize_file(signatureFile(), fs::file_size(signatureFile()) - 2); }},
      {"the bare 64-byte signature of old", [&] {
         const std::string body = readText(newFile());
         const auto signature = signRelease({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()},
                                            pair_.secretKey);
         std::ofstream(signatureFile(), std::ios::binary | std::ios::trunc)
             .write(reinterpret_cast<const char*>(signature.data()), 64);
       }},
      {"manifest of another product", [&] {
         ReleaseManifest manifest;
         manifest.product = "other";
         manifest.version = kNewVersion;
         const std::string body = readText(newFile());
         manifest.programSha256 = sha256Of({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
         writeText(signatureFile(), signManifest(manifest, pair_.secretKey), fs::perms(0644));
       }},
      {"damaged update.pub", [&] { writeText(programDir_ / "update.pub", "not a key\n", fs::perms(0644)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeText(programDir_ / "update.pub", toHex(pair_.publicKey) + "\n", fs::perms(0644));
    fs::remove(started());
    putNewVersion(pair_.secretKey);
    c.spoil();
    ASSERT_EQ(runUpdater({target_.string()}), 0);
    EXPECT_EQ(waitForStart(), expectedStart("old"));
    EXPECT_EQ(readText(target_), standIn("old"));
    EXPECT_FALSE(fs::exists(newFile()));
    EXPECT_FALSE(fs::exists(signatureFile()));
  }
  EXPECT_EQ(output(), "");
}

TEST_F(UpdaterTest, NoArgumentEndsAtOnceAndAMissingTargetIsNotStarted) {
  EXPECT_EQ(runUpdater({}), 0);
  fs::remove(target_);
  EXPECT_EQ(runUpdater({target_.string()}), 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(started()));
  EXPECT_EQ(output(), "");
}

TEST_F(UpdaterTest, SecondUpdaterWaitsForTheFirst) {
  putNewVersion(pair_.secretKey);
  InstanceLock firstUpdater((runtime_ / "ostrel-update.lock").string());
  ASSERT_TRUE(firstUpdater.tryLock());
  const pid_t updater = startUpdater({target_.string()});
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(fs::exists(newFile()));
  EXPECT_FALSE(fs::exists(started()));
  firstUpdater.release();
  EXPECT_EQ(exitCodeOf(updater), 0);
  EXPECT_EQ(waitForStart(), expectedStart("new"));
}

// The bound, tried in-process with a short one: a client that never ends leaves the
// download where it is for a later run.
TEST_F(UpdaterTest, ClientThatNeverEndsLeavesEveryFileAsItWas) {
  putNewVersion(pair_.secretKey);
  InstanceLock client((runtime_ / "ostrel.lock").string());
  ASSERT_TRUE(client.tryLock());
  UpdaterOptions options{client.path(), pair_.publicKey, kProgramVersion, 50ms, 400ms};
  const auto before = Clock::now();
  EXPECT_EQ(installUpdate(target_.string(), options), UpdateOutcome::GaveUp);
  EXPECT_GE(Clock::now() - before, 400ms);
  EXPECT_EQ(readText(target_), standIn("old"));
  EXPECT_TRUE(fs::exists(newFile()));
  EXPECT_TRUE(fs::exists(signatureFile()));
  client.release();
  EXPECT_EQ(installUpdate(target_.string(), options), UpdateOutcome::Replaced);
}

// A signed program of a version not above the one running, whether the running one was
// built so or installed by an earlier update, is not installed.
TEST_F(UpdaterTest, AnOlderOrEqualSignedReleaseIsNotInstalled) {
  for (const std::int64_t version : {kProgramVersion - 1, kProgramVersion}) {
    SCOPED_TRACE(version);
    fs::remove(started());
    putNewVersion(pair_.secretKey, "older", version);
    ASSERT_EQ(runUpdater({target_.string()}), 0);
    EXPECT_EQ(waitForStart(), expectedStart("old"));
    EXPECT_EQ(readText(target_), standIn("old"));
    EXPECT_FALSE(fs::exists(newFile()));
    EXPECT_FALSE(fs::exists(signatureFile()));
  }

  // Installed: its manifest stays beside it, and a release between the built-in version
  // and the installed one is now a rollback.
  putNewVersion(pair_.secretKey, "new", kNewVersion + 10);
  fs::remove(started());
  ASSERT_EQ(runUpdater({target_.string()}), 0);
  EXPECT_EQ(waitForStart(), expectedStart("new"));
  EXPECT_EQ(readText(target_), standIn("new"));
  EXPECT_EQ(readText(target_.string() + ".sig"), manifestOf(standIn("new"), kNewVersion + 10, pair_.secretKey));
  fs::remove(started());
  putNewVersion(pair_.secretKey, "between", kNewVersion + 5);
  ASSERT_EQ(runUpdater({target_.string()}), 0);
  EXPECT_EQ(waitForStart(), expectedStart("new"));
  EXPECT_EQ(readText(target_), standIn("new"));
  EXPECT_FALSE(fs::exists(newFile()));
}

// Something in place of ".new" or ".new.sig" that is not a regular file of this user: a
// link to a signed program or to an old manifest, or a FIFO, which would hang a reader.
TEST_F(UpdaterTest, LinksAndFifosInPlaceOfTheDownloadAreRefused) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere);
  writeText(elsewhere / "program", standIn("linked"));
  writeText(elsewhere / "program.sig", manifestOf(standIn("linked"), kNewVersion, pair_.secretKey), fs::perms(0644));
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"a link to a signed program and its manifest", [&] {
         fs::remove(newFile());
         fs::remove(signatureFile());
         fs::create_symlink(elsewhere / "program", newFile());
         fs::create_symlink(elsewhere / "program.sig", signatureFile());
       }},
      {"a link to the manifest", [&] {
         fs::remove(signatureFile());
         const std::string body = readText(newFile());
         writeText(elsewhere / "new.sig", manifestOf(body, kNewVersion, pair_.secretKey), fs::perms(0644));
         fs::create_symlink(elsewhere / "new.sig", signatureFile());
       }},
      {"a FIFO as the program", [&] {
         fs::remove(newFile());
         ASSERT_EQ(::mkfifo(newFile().c_str(), 0600), 0);
       }},
      {"a FIFO as the manifest", [&] {
         fs::remove(signatureFile());
         ASSERT_EQ(::mkfifo(signatureFile().c_str(), 0600), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(started());
    putNewVersion(pair_.secretKey);
    c.spoil();
    ASSERT_EQ(runUpdater({target_.string()}), 0);
    EXPECT_EQ(waitForStart(), expectedStart("old"));
    EXPECT_EQ(readText(target_), standIn("old"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(newFile())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(signatureFile())));
  }
  EXPECT_EQ(readText(elsewhere / "program"), standIn("linked"));  // a link's target is left alone
}

}  // namespace
}  // namespace ostrel
