#pragma once
// Where the programs find their built-in data and where they keep the user's data and
// settings. A portable copy (the programs with their skin folder beside them, as unpacked
// or as built) keeps everything in its program directory while that directory is
// writable; an installed copy (the programs in bin/ with their data in ../share/ostrel)
// keeps the user's data and settings in the XDG folders of the user.
#include <string>

namespace ostrel {

inline constexpr const char* kAppFolderName = "ostrel";
inline constexpr const char* kDataRootName = "hqdata";
inline constexpr const char* kRunIniName = "run.ini";
inline constexpr const char* kBuiltinSkinFolder = "Skin/Default";
inline constexpr const char* kBuiltinFormulaFolder = "formulas";

// The path of the running executable; "" when it cannot be found.
std::string executablePath();

// The parent of a program directory given with its trailing "/": the directory without
// that "/", cut after its last remaining "/"; a path of three characters or fewer is its
// own parent.
std::string parentOfProgramDirectory(const std::string& programDir);

// The folder of the built-in data (the skin folder "Skin/Default", the default formula set
// "formulas"), with a trailing "/": the program directory when the skin folder is there,
// else its parent when the skin folder is there, else <program dir>/../share/ostrel when
// that folder exists, else the parent (so the skin path stays the one of a portable copy).
std::string builtinDataDirectory(const std::string& programDir);
std::string builtinDataDirectory();

// True when the built-in data was found in ../share/ostrel rather than beside the program.
bool isInstalledLayout(const std::string& programDir);

// $XDG_DATA_HOME and $XDG_CONFIG_HOME when set to absolute paths, else ~/.local/share and
// ~/.config (the home folder from $HOME, else the password database). No trailing "/".
std::string xdgDataHome();
std::string xdgConfigHome();

// The data root: program directory + "hqdata" when the copy is portable and its program
// directory is writable by this user (or the program directory is unknown: "hqdata"
// relative to the current directory), else $XDG_DATA_HOME/ostrel/hqdata.
std::string defaultDataRoot(const std::string& programDir);
std::string defaultDataRoot();

// run.ini by the same rule: program directory + "run.ini", else
// $XDG_CONFIG_HOME/ostrel/run.ini (its folder is created when it goes there).
std::string runIniPath(const std::string& programDir);
std::string runIniPath();

// The run.ini of the client whose data root is dataRoot, the inverse of the two rules
// above: $XDG_CONFIG_HOME/ostrel/run.ini for the XDG data root, else run.ini in the folder
// that holds the data root, where a portable copy keeps it beside its hqdata.
std::string runIniPathForDataRoot(std::string dataRoot);

// $XDG_CONFIG_HOME/ostrel, created (with any missing parents) readable by its owner only
// and narrowed to mode 0700 when it already exists more open. The path is returned even
// when it could not be made: writing into it then fails with the path in the message.
std::string userConfigDirectory();

// True when this user may replace the running executable in place: a portable copy whose
// executable and program directory are both writable. An installed copy belongs to the
// package manager and is never replaced by the program itself.
bool executableIsWritable();

// Creates a directory and its missing parents with the given mode; true when it exists
// as a directory afterwards.
bool makeDirectories(const std::string& path, unsigned mode);

}  // namespace ostrel
