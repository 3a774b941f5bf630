/*
 * Serves REQ_FORMULAS from a cache that rebuilds the enciphered formula document whenever
 * formulaSetVersion of the folder changes; one mutex covers refresh and reads.
 * installFormulaService resolves the key file and the folder. installFormulaHandler then registers
 * the handler and reports once whether a set is readable right now.
 */
#include "server/formulas/FormulaHandler.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "formula/FormulaCipher.h"
#include "formula/FormulaKeyFile.h"
#include "formula/FormulaSetSource.h"
#include "net/RequestCodes.h"
#include "platform/AppFolders.h"
#include "platform/ProgramDirectory.h"

namespace ostrel {
namespace {

// The enciphered document of the newest readable set, rebuilt when the folder changes.
class FormulaSetCache {
 public:
  FormulaSetCache(std::string directory, std::string key) : directory_(std::move(directory)), key_(std::move(key)) {}

  QuoteReply answer(const RequestHeader& request) {
    std::lock_guard lock(mutex_);
    refresh();
    // For example, with version 1000, a begin of 1000 gets nothing new and a begin of 0 gets the
    // whole body.
    if (!body_ || request.begin >= version_) return QuoteReply::nothingNew(request.begin, version_);
    return QuoteReply::encoded(kEncodingZlib, request.begin, version_, body_);
  }

  bool ready() {
    std::lock_guard lock(mutex_);
    refresh();
    return body_ != nullptr;
  }

 private:
  void refresh() {
    const std::uint32_t version = formulaSetVersion(directory_);
    // A version is loaded at most once: after a failed load, loading is retried only when the
    // version changes.
    if (checkedVersion_ == version) return;
    checkedVersion_ = version;
    std::string error;
    auto set = loadFormulaSet(directory_, &error);
    if (!set) {
      // The last good set stays on offer.
      std::fprintf(stderr, "ostrel-server: formula set not served: %s\n", error.c_str());
      return;
    }
    // Compressed once per version; only the body is kept, and every answer shares it.
    const auto reply = QuoteReply::zlib(0, set->version, encipherFormulaSet(*set, key_));
    body_ = reply.body;
    version_ = set->version;
  }

  const std::string directory_;
  const std::string key_;
  std::mutex mutex_;
  // Optional, so the first refresh always loads, even when the version is 0.
  std::optional<std::uint32_t> checkedVersion_;
  std::uint32_t version_ = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> body_;
};

}  // namespace

bool installFormulaHandler(QuoteServer& server, const std::string& directory, const std::string& key) {
  auto cache = std::make_shared<FormulaSetCache>(directory, key);
  // The handler holds the shared cache, which keeps it alive as long as the server keeps the
  // handler.
  server.setHandler(REQ_FORMULAS, [cache](const RequestHeader& request) { return std::optional(cache->answer(request)); });
  return cache->ready();
}

bool installFormulaService(QuoteServer& server, std::string directory, const std::string& keyFile) {
  if (!keyFile.empty()) {
    std::string error;
    if (!loadFormulaKeyFile(keyFile, error)) {
      std::fprintf(stderr, "ostrel-server: %s\n", error.c_str());
      return false;
    }
  }
  // The built-in folder is looked up only when no folder was named.
  if (directory.empty()) directory = findFormulaSetDirectory(programDirectory());
  if (directory.empty()) {
    std::fprintf(stderr,
                 "ostrel-server: no formula set found (looked for %s%s); name one with --formulas-dir DIR, "
                 "or serve without formulas with --no-formulas\n",
                 builtinDataDirectory().c_str(), kBuiltinFormulaFolder);
    return false;
  }
  if (!installFormulaHandler(server, directory, formulaKey())) {
    std::fprintf(stderr,
                 "ostrel-server: no formula set in %s; name another with --formulas-dir DIR, "
                 "or serve without formulas with --no-formulas\n",
                 directory.c_str());
    return false;
  }
  return true;
}

std::string findFormulaSetDirectory(const std::string& programDirectory) {
  const std::string candidate = builtinDataDirectory(programDirectory) + kBuiltinFormulaFolder;
  std::error_code ec;
  // The error_code form makes an unreadable path give "" instead of throwing.
  return std::filesystem::is_directory(candidate, ec) ? candidate : std::string();
}

}  // namespace ostrel
