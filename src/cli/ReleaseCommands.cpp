// ostrel-cli release-key and release-sign: the maker's side of signed releases. A release
// key pair is made once; every program put up for the auto-update is signed with it.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "platform/ReleaseSignature.h"

namespace ostrel::cli {
namespace {

int runReleaseKey(const std::string& directory) {
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "release-key: %s is not a directory\n", directory.c_str());
    return 1;
  }
  auto pair = generateReleaseKeyPair();
  if (!pair) {
    std::fprintf(stderr, "release-key: cannot make a key pair\n");
    return 1;
  }
  std::string error;
  if (!writeReleaseKeyPair(directory, *pair, &error)) {
    std::fprintf(stderr, "release-key: %s\n", error.c_str());
    return 1;
  }
  std::printf("public key %s\n", toHex(pair->publicKey).c_str());
  std::printf("wrote %s/%s and %s/%s (keep the secret key private)\n", directory.c_str(), kReleasePublicKeyFile,
              directory.c_str(), kReleaseSecretKeyFile);
  return 0;
}

int runReleaseSign(const std::string& keyFile, const std::string& program) {
  std::string error;
  auto secretKey = readReleaseSecretKey(keyFile, &error);
  if (!secretKey || !signReleaseFile(program, *secretKey, &error)) {
    std::fprintf(stderr, "release-sign: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s%s\n", program.c_str(), kReleaseSignatureSuffix);
  return 0;
}

void addReleaseCommands(CLI::App& app, int& exitCode) {
  auto directory = std::make_shared<std::string>();
  CLI::App* key = app.add_subcommand("release-key", "make a release key pair: DIR/update.pub and DIR/update.key");
  key->add_option("--out", *directory, "directory for the two key files")->required();
  key->callback([directory, &exitCode] { exitCode = runReleaseKey(*directory); });

  auto keyFile = std::make_shared<std::string>();
  auto program = std::make_shared<std::string>();
  CLI::App* sign = app.add_subcommand("release-sign", "sign a program for the auto-update: writes PROGRAM.sig");
  sign->add_option("--key", *keyFile, "secret key file written by release-key")->required();
  sign->add_option("program", *program, "the program to sign")->required();
  sign->callback([keyFile, program, &exitCode] { exitCode = runReleaseSign(*keyFile, *program); });
}

}  // namespace

[[maybe_unused]] const bool releaseCommandsRegistered = registerCommand(&addReleaseCommands);

}  // namespace ostrel::cli
