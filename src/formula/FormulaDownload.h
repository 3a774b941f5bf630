#pragma once
// formula.dat: the REQ_FORMULAS reply payload kept as it arrived (begin, end, the
// enciphered document), and the deciphered document held in memory only.
#include <cstdint>
#include <string>
#include <vector>

#include "net/DataSource.h"

namespace ostrel {

class FormulaDownload {
 public:
  // path: the formula.dat to read and replace.
  explicit FormulaDownload(std::string path);

  // Reads and deciphers formula.dat. False (and nothing held) when the file is missing,
  // short, or does not decipher to a readable formula document.
  bool loadFormulas();
  // Asks the server for a set newer than the one held. On a new readable set, replaces
  // formula.dat and the document; false when the request failed, nothing new arrived,
  // or the reply was unreadable or could not be saved (the old file and document stay).
  bool updateFormulas(DataSource& source);

  const std::vector<std::uint8_t>& document() const { return document_; }
  // The end value of the reply that delivered the set held; 0 when none is held.
  std::uint32_t version() const { return version_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::uint8_t> document_;
  std::uint32_t version_ = 0;
};

}  // namespace ostrel
