#pragma once
// The web service's user accounts: one file in the server's data directory holding each
// name with an Argon2id hash of its password (libsodium's crypto_pwhash_str form, which
// carries its own salt and cost), never the password itself.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "server/web/FifoSlots.h"

namespace ostrel {

// How much work one hash costs. Interactive is libsodium's recommendation for logins;
// Minimum exists so that tests can make many accounts quickly.
enum class HashCost { Interactive, Minimum };

class AccountStore {
 public:
  static constexpr const char* kFileName = "accounts.txt";
  static constexpr std::size_t kMaxNameBytes = 255;

  explicit AccountStore(std::string path, HashCost cost = HashCost::Interactive);
  // The accounts file of a server data directory.
  static std::string pathIn(const std::string& dataDir);

  // Adds the account or replaces its password. A name must be non-empty UTF-8 of at most
  // kMaxNameBytes without tabs or line breaks; the password must be non-empty. The file is
  // rewritten whole (temporary file, then rename) with mode 0600.
  bool setPassword(const std::string& name, const std::string& password, std::string* error = nullptr);
  bool has(const std::string& name) const;
  // True when the account exists and the password matches. The file is read on every call,
  // so accounts added while the server runs count at once. An unknown name costs as much as
  // a wrong password, so the time taken does not tell which names exist.
  bool verify(const std::string& name, const std::string& password) const;

 private:
  std::optional<std::string> hashOf(const std::string& name) const;
  std::optional<std::string> makeHash(const std::string& password) const;

  std::string path_;
  HashCost cost_;
  // Password checks run side by side up to one per core (at most kMaxParallelChecks),
  // the others waiting in arrival order: each takes tens of MiB for its moment, so a
  // burst of logins adds up to no more than that many, and more at once would only share
  // the same cores.
  static constexpr std::size_t kMaxParallelChecks = 16;
  mutable FifoSlots checks_;
  mutable std::once_flag dummyMade_;
  mutable std::string dummyHash_;
};

}  // namespace ostrel
