#include "platform/AppFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Puts HOME and the XDG variables under a scratch folder for one test and restores them.
class AppFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ostrel-appfolders-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", (root_ / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
    fs::remove_all(root_);
  }
  // A program directory below the scratch folder, with its trailing "/".
  std::string programDir(const fs::path& relative) {
    fs::create_directories(root_ / relative);
    return (root_ / relative).string() + "/";
  }
  std::string path(const fs::path& relative) const { return (root_ / relative).string(); }

  static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  fs::path root_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(AppFoldersTest, BuiltinDataIsBesideTheProgramItsParentOrInShare) {
  struct Case {
    const char* skinAt;    // where Skin/Default is made, relative to the scratch folder
    const char* program;   // the program directory
    const char* expected;  // the built-in data folder
    bool installed;
  };
  const Case cases[] = {
      {"portable/Skin/Default", "portable", "portable/", false},
      {"build/src/Skin/Default", "build/src/server", "build/src/", false},
      {"usr/share/ostrel/Skin/Default", "usr/bin", "usr/share/ostrel/", true},
      {nullptr, "bare/bin", "bare/", false},  // nothing found: the parent, as for the skin
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    if (c.skinAt) fs::create_directories(root_ / c.skinAt);
    const std::string program = programDir(c.program);
    EXPECT_EQ(builtinDataDirectory(program), path(c.expected));
    EXPECT_EQ(isInstalledLayout(program), c.installed);
  }
}

TEST_F(AppFoldersTest, SkinBesideTheProgramWinsOverShare) {
  fs::create_directories(root_ / "usr/bin/Skin/Default");
  fs::create_directories(root_ / "usr/share/ostrel/Skin/Default");
  EXPECT_EQ(builtinDataDirectory(programDir("usr/bin")), path("usr/bin/"));
}

TEST_F(AppFoldersTest, ParentOfRootLikeDirectoriesIsThemselves) {
  EXPECT_EQ(parentOfProgramDirectory("/"), "/");
  EXPECT_EQ(parentOfProgramDirectory("C:/"), "C:/");
  EXPECT_EQ(parentOfProgramDirectory("/opt/"), "/");
  EXPECT_EQ(parentOfProgramDirectory("/opt/ostrel/bin/"), "/opt/ostrel/");
}

TEST_F(AppFoldersTest, DataRootAndRunIniFollowOneRule) {
  const std::string xdgData = path("home/.local/share/ostrel/hqdata");
  const std::string xdgIni = path("home/.config/ostrel/run.ini");

  // A portable copy in a writable folder keeps both beside itself.
  fs::create_directories(root_ / "portable/Skin/Default");
  const std::string portable = programDir("portable");
  EXPECT_EQ(defaultDataRoot(portable), portable + "hqdata");
  EXPECT_EQ(runIniPath(portable), portable + "run.ini");

  // An installed copy never writes beside itself, even where it could (root, a user prefix).
  fs::create_directories(root_ / "usr/share/ostrel/formulas");
  const std::string installed = programDir("usr/bin");
  EXPECT_EQ(defaultDataRoot(installed), xdgData);
  EXPECT_EQ(runIniPath(installed), xdgIni);
  EXPECT_TRUE(fs::is_directory(root_ / "home/.config/ostrel"));

  // A program folder that cannot be written (here: gone) sends both to the XDG folders.
  const std::string gone = path("gone/bin/");
  EXPECT_EQ(defaultDataRoot(gone), xdgData);
  EXPECT_EQ(runIniPath(gone), xdgIni);

  // An unknown program directory leaves the paths relative to the current directory.
  EXPECT_EQ(defaultDataRoot(""), "hqdata");
  EXPECT_EQ(runIniPath(""), "run.ini");

  // Back from a data root to its client's run.ini, for each of those layouts.
  for (const std::string& dir : {portable, installed, gone, std::string()})
    EXPECT_EQ(runIniPathForDataRoot(defaultDataRoot(dir)), runIniPath(dir)) << dir;
  EXPECT_EQ(runIniPathForDataRoot(xdgData + "/"), xdgIni);
  // Any other data folder: run.ini beside it, as the demo lays out its client.
  EXPECT_EQ(runIniPathForDataRoot(path("demo/client/")), path("demo/run.ini"));
}

TEST_F(AppFoldersTest, XdgVariablesCountOnlyWhenAbsolute) {
  setenv("XDG_DATA_HOME", path("data/").c_str(), 1);
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(xdgDataHome(), path("data"));
  EXPECT_EQ(xdgConfigHome(), path("home/.config"));
  unsetenv("HOME");  // then the password database names the home folder
  EXPECT_FALSE(xdgConfigHome().empty());
  EXPECT_EQ(xdgConfigHome().front(), '/');
}

TEST_F(AppFoldersTest, UserConfigDirectoryIsPrivate) {
  setenv("XDG_CONFIG_HOME", path("deep/config").c_str(), 1);
  const std::string made = userConfigDirectory();
  ASSERT_EQ(made, path("deep/config/ostrel"));
  struct stat info {};
  ASSERT_EQ(stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  chmod(made.c_str(), 0755);  // made earlier by someone else's rule: narrowed again
  userConfigDirectory();
  ASSERT_EQ(stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AppFoldersTest, MakeDirectoriesFailsBelowAFile) {
  fs::create_directories(root_ / "a");
  { std::FILE* f = std::fopen(path("a/file").c_str(), "w"); std::fclose(f); }
  EXPECT_TRUE(makeDirectories(path("a/b/c"), 0755));
  EXPECT_FALSE(makeDirectories(path("a/file/c"), 0755));
  EXPECT_FALSE(makeDirectories("", 0755));
}

}  // namespace
}  // namespace ostrel
