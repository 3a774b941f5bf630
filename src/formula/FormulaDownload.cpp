/*
 * Keeps formula.dat as the reply payload exactly as received, and holds only the deciphered
 * document in memory. loadFormulas and updateFormulas both go through decipher. decipher reads the
 * end field as the version, deciphers the bytes after the 8-byte header with the current key, and
 * accepts them only if they parse as a formula document. The version held is then sent with the
 * next REQ_FORMULAS request.
 */
#include "formula/FormulaDownload.h"

#include <optional>

#include "formula/FormulaCipher.h"
#include "formula/FormulaDocument.h"
#include "market/DataFile.h"
#include "net/RequestCodes.h"
#include "platform/LittleEndian.h"
#include "platform/SessionValues.h"
#include "platform/Trace.h"

namespace ostrel {
namespace {

constexpr std::size_t kHeaderSize = 8;  // begin, end

struct Deciphered {
  std::uint32_t end = 0;  // the version
  std::vector<std::uint8_t> document;
};

// The file form (equal to the reply payload) deciphered and checked; nothing when it is
// short or its document does not read.
std::optional<Deciphered> decipher(const std::uint8_t* bytes, std::size_t size, const char* what) {
  if (size < kHeaderSize) {
    tracef("->指标公式: %s is %zu bytes, shorter than its header\n", what, size);
    return std::nullopt;
  }
  Deciphered result;
  // The 32-bit value at offset 4 is read as int32 and stored as uint32. The size check above
  // guarantees the read is in range.
  result.end = readLE<std::int32_t>(bytes, size, 4).value_or(0);
  result.document.assign(bytes + kHeaderSize, bytes + size);
  // The key is copied at this moment. A file enciphered under a different key yields no byte-order
  // mark and is rejected below.
  rc4Apply(formulaKey(), result.document.data(), result.document.size());
  std::string error;
  // The parsed definitions are thrown away. Only whether the document reads decides the outcome.
  if (!parseFormulaDocument(result.document.data(), result.document.size(), &error)) {
    tracef("->指标公式: %s does not hold a readable formula document: %s\n", what, error.c_str());
    return std::nullopt;
  }
  return result;
}

}  // namespace

FormulaDownload::FormulaDownload(std::string path) : path_(std::move(path)) {}

bool FormulaDownload::loadFormulas() {
  // Cleared first, so any failure below leaves no document and version 0.
  document_.clear();
  version_ = 0;
  auto bytes = readWholeFile(path_);
  if (!bytes) {
    tracef("->指标公式: cannot read %s\n", path_.c_str());
    return false;
  }
  auto deciphered = decipher(bytes->data(), bytes->size(), "formula.dat");
  if (!deciphered) return false;
  version_ = deciphered->end;
  document_ = std::move(deciphered->document);
  return true;
}

bool FormulaDownload::updateFormulas(DataSource& source) {
  trace("->下载指标公式\n");
  ByteBuffer payload;
  // The version held goes into the request. If the request fails, the file, document and version
  // all stay as they were.
  if (!source.request(REQ_FORMULAS, 0, version_, static_cast<std::uint32_t>(serviceNow()), payload)) return false;
  // Checked before saving, so that an unreadable reply never replaces a good file.
  auto deciphered = decipher(payload.data(), payload.size(), "the formula reply");
  if (!deciphered) return false;
  // The payload is saved only after it deciphers and parses. The in-memory state changes only
  // after the write succeeds, so a failed write keeps the old version too.
  if (!writeWholeFile(path_, payload.data(), payload.size())) {
    tracef("->指标公式: cannot write %s\n", path_.c_str());
    return false;
  }
  version_ = deciphered->end;
  document_ = std::move(deciphered->document);
  return true;
}

}  // namespace ostrel
