// ostrel-cli release-key and release-sign: the maker's side of signed releases. A release
// key pair is made once; every program put up for the auto-update is signed with it.
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "platform/AppFolders.h"
#include "platform/FileProblem.h"
#include "platform/ReleaseManifest.h"

namespace ostrel::cli {
namespace {

// The folder keeps the only copy of the secret key: a new one (and its missing parents)
// is readable by its owner alone.
constexpr unsigned kKeyDirectoryMode = 0700;

// Runs the steps in a fixed order (folder, then key pair, then the two files), so a failure at any
// step leaves no key written after it. Each failure prints one line to stderr and returns kFailed;
// success prints the public key in hex and both file paths, and returns 0.
int runReleaseKey(const std::string& directory) {
  if (!makeDirectories(directory, kKeyDirectoryMode)) {
    std::fprintf(stderr, "release-key: cannot create the directory %s: %s\n", directory.c_str(), std::strerror(errno));
    return kFailed;
  }
  // An empty result is reported as libsodium failing to start; no files are touched in that case.
  auto pair = generateReleaseKeyPair();
  if (!pair) {
    std::fprintf(stderr, "release-key: cannot make a key pair: libsodium cannot be initialised\n");
    return kFailed;
  }
  std::string error;
  // writeReleaseKeyPair fills error with the whole message, which is printed after the command
  // prefix as it stands.
  if (!writeReleaseKeyPair(directory, *pair, &error)) {
    std::fprintf(stderr, "release-key: %s\n", error.c_str());
    return kFailed;
  }
  std::printf("public key %s\n", toHex(pair->publicKey).c_str());
  std::printf("wrote %s/%s and %s/%s (keep the secret key private)\n", directory.c_str(), kReleasePublicKeyFile,
              directory.c_str(), kReleaseSecretKeyFile);
  return 0;
}

// Both paths are checked for readability before the key is parsed, key file first, so an
// unreadable key is the one reported when both are unreadable. A non-empty string from readProblem
// means the path cannot be read.
int runReleaseSign(const std::string& keyFile, std::int64_t version, const std::string& program) {
  for (const std::string& path : {keyFile, program}) {
    if (const std::string problem = readProblem(path, ""); !problem.empty()) {
      std::fprintf(stderr, "release-sign: cannot read %s: %s\n", path.c_str(), problem.c_str());
      return kFailed;
    }
  }
  std::string error;
  auto secretKey = readReleaseSecretKey(keyFile, &error);
  // The || stops early, so signing runs only once the key has been read; both steps report through
  // the one error string. The manifest goes next to the program, named by appending
  // kReleaseSignatureSuffix.
  if (!secretKey || !signReleaseFile(program, version, *secretKey, &error)) {
    std::fprintf(stderr, "release-sign: %s\n", error.c_str());
    return kFailed;
  }
  // The cast to long long matches %lld whatever type std::int64_t is on the platform.
  std::printf("wrote %s%s (version %lld)\n", program.c_str(), kReleaseSignatureSuffix, static_cast<long long>(version));
  return 0;
}

// Option values live in shared_ptr objects that the callbacks capture, so the storage CLI11 parses
// into outlives this function. exitCode is held by reference and must outlive parsing. Each
// callback runs only after its subcommand's options are parsed and checked.
void addReleaseCommands(CLI::App& app, int& exitCode) {
  auto directory = std::make_shared<std::string>();
  CLI::App* key = app.add_subcommand("release-key", "make a release key pair: DIR/update.pub and DIR/update.key");
  key->add_option("--out", *directory, "directory for the two key files, created (mode 0700) when missing")->required();
  key->callback([directory, &exitCode] { exitCode = runReleaseKey(*directory); });

  auto keyFile = std::make_shared<std::string>();
  auto program = std::make_shared<std::string>();
  auto version = std::make_shared<std::int64_t>(0);
  CLI::App* sign = app.add_subcommand(
      "release-sign", "sign a program for the auto-update as a version: writes its manifest PROGRAM.sig");
  sign->add_option("--key", *keyFile, "secret key file written by release-key")->required();
  // PositiveNumber rejects 0 and negatives, and the option is required, so the default of 0 never
  // reaches signing.
  sign->add_option("--version", *version, "the release's version (YYYYMMDD), above every version it replaces")
      ->required()
      ->check(CLI::PositiveNumber);
  sign->add_option("program", *program, "the program to sign")->required();
  sign->callback([keyFile, version, program, &exitCode] { exitCode = runReleaseSign(*keyFile, *version, *program); });
}

}  // namespace

// Registration happens while this translation unit's statics are initialised; the stored flag
// itself is never read.
[[maybe_unused]] const bool releaseCommandsRegistered = registerCommand(&addReleaseCommands);

}  // namespace ostrel::cli
