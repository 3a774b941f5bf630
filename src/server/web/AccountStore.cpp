/*
 * Keeps accounts as "name, tab, hash" lines in one file. setPassword validates the name and hashes
 * the password with Argon2id. It then takes an exclusive flock on a side file, reads all accounts
 * into a map, replaces the one entry, and writes a temporary file that it renames over the old
 * one. verify rereads the file on each call without the lock, relying on the rename to show either
 * the old file or the new one whole. Each check runs inside a FifoSlots slot, and an unknown name
 * is checked against a dummy hash made once.
 */
#include "server/web/AccountStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/Utf8Check.h"

namespace ostrel {
namespace {

constexpr char kSeparator = '\t';

struct CostLimits {
  unsigned long long ops;
  std::size_t mem;
};

CostLimits limitsOf(HashCost cost) {
  // Any cost other than Minimum gets the interactive limits.
  if (cost == HashCost::Minimum) return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

bool sodiumReady() {
  // A function-local static, so sodium_init runs once even across threads; a failure is cached
  // too, and every later call sees it.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Returns an empty string when the name is good, else the reason. Tabs and line breaks are refused
// because they are the file's own separators.
std::string validateName(const std::string& name) {
  if (name.empty()) return "the account name is empty";
  if (name.size() > AccountStore::kMaxNameBytes) return "the account name is longer than 255 bytes";
  if (name.find_first_of("\t\r\n") != std::string::npos) return "the account name holds a tab or a line break";
  if (!isUtf8(name)) return "the account name is not UTF-8";
  return {};
}

// name -> hash, in file order of names.
std::map<std::string, std::string> readAccounts(const std::string& path) {
  // The std::map orders by name bytes, so the file is rewritten in that order. A name on two lines
  // keeps its last hash.
  std::map<std::string, std::string> accounts;
  // A missing file leaves the stream failed, so nothing is read and the first account starts from
  // an empty map.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Drops a trailing CR, so a file saved with CRLF line ends still parses.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto tab = line.find(kSeparator);
    // Lines without a tab, or with an empty name, are skipped. Only the first tab splits a line.
    if (tab == std::string::npos || tab == 0) continue;
    accounts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return accounts;
}

bool writeAccounts(const std::string& path, const std::map<std::string, std::string>& accounts) {
  std::string text;
  for (const auto& [name, hash] : accounts) text += name + kSeparator + hash + "\n";
  // The temporary file sits beside the target, so the rename stays within one directory and
  // replaces the file in one step.
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // fsync before the rename, so the file that takes the old one's place already has its bytes on
  // disk.
  const bool ok = written == text.size() && ::fsync(fd) == 0;
  // A failure at any step removes the temporary file and leaves the old accounts file as it was.
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Serialises writers of one accounts file across processes (a running server and
// `--add-user` may meet).
class FileLock {
 public:
  // The lock lives on a separate file because the accounts file is replaced by rename, and a lock
  // on the old inode would not exclude the next writer.
  explicit FileLock(const std::string& path) : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

void fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
}

}  // namespace

AccountStore::AccountStore(std::string path, HashCost cost)
    : path_(std::move(path)),
      cost_(cost),
      checks_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxParallelChecks)) {}

std::string AccountStore::pathIn(const std::string& dataDir) {
  return (std::filesystem::path(dataDir) / kFileName).string();
}

std::optional<std::string> AccountStore::makeHash(const std::string& password) const {
  if (!sodiumReady()) return std::nullopt;
  const CostLimits limits = limitsOf(cost_);
  // Sized to hold libsodium's NUL-terminated hash string.
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), limits.ops, limits.mem,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return std::string(hash);
}

bool AccountStore::setPassword(const std::string& name, const std::string& password, std::string* error) {
  if (const std::string problem = validateName(name); !problem.empty()) {
    fail(error, problem);
    return false;
  }
  if (password.empty()) {
    fail(error, "the password is empty");
    return false;
  }
  const auto hash = makeHash(password);
  if (!hash) {
    fail(error, "cannot hash the password (out of memory?)");
    return false;
  }
  std::error_code ignored;
  // An error here is ignored; an unusable directory shows up when the lock file cannot be opened.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
  // The slow hash is made before the lock is taken, so a writer holds the lock only for the read
  // and rewrite.
  FileLock lock(path_);
  if (!lock.held()) {
    fail(error, "cannot lock " + path_);
    return false;
  }
  // Read under the lock, so two writers cannot each drop the other's new account.
  auto accounts = readAccounts(path_);
  accounts[name] = *hash;
  if (!writeAccounts(path_, accounts)) {
    fail(error, "cannot write " + path_);
    return false;
  }
  return true;
}

std::optional<std::string> AccountStore::hashOf(const std::string& name) const {
  auto accounts = readAccounts(path_);
  const auto found = accounts.find(name);
  if (found == accounts.end()) return std::nullopt;
  return found->second;
}

bool AccountStore::has(const std::string& name) const { return hashOf(name).has_value(); }

bool AccountStore::verify(const std::string& name, const std::string& password) const {
  if (!sodiumReady()) return false;
  const auto hash = hashOf(name);
  // The slot is taken for unknown names too, so both paths queue and cost alike.
  const FifoSlots::Held turn(checks_);
  if (!hash) {
    // Made once, on the first unknown name. If hashing fails the string stays empty and no dummy
    // check runs.
    std::call_once(dummyMade_, [this] { dummyHash_ = makeHash("not an account").value_or(std::string()); });
    if (!dummyHash_.empty()) (void)!crypto_pwhash_str_verify(dummyHash_.c_str(), password.data(), password.size());
    return false;
  }
  // crypto_pwhash_str_verify returns 0 on a match; the salt and cost come from the stored string.
  return crypto_pwhash_str_verify(hash->c_str(), password.data(), password.size()) == 0;
}

}  // namespace ostrel
