/*
 * Turns the stock codes written in import files into StockIds. parseImportCode trims spaces and
 * picks the form by length and by where the dot sits. It splits the market letters from the
 * six-character code and builds the id only when both parts check out. stockOfFileName first
 * strips the directory and the last extension.
 */
#include "market/import/StockCodeForm.h"

#include <cctype>

namespace ostrel {
namespace {

constexpr std::size_t kCodeLength = 6;

std::optional<Market> marketOfLetters(std::string_view letters) {
  if (letters.size() != 2) return std::nullopt;
  // Case is folded, so "sh", "SH" and "Sh" all match.
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(letters[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(letters[1])));
  if (a == 'S' && b == 'H') return Market::SH;
  if (a == 'S' && b == 'Z') return Market::SZ;
  if (a == 'S' && b == 'B') return Market::SB;
  return std::nullopt;
}

bool sixDigits(std::string_view text) {
  if (text.size() != kCodeLength) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// With its market given, a code may also be one of the system's own index codes with
// letters ("1A0001"), as the export writes them.
bool sixCodeCharacters(std::string_view text) {
  if (text.size() != kCodeLength) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::optional<Market> usualMarket(char first) {
  // Only the first digit decides: "600000" gives SH, "000001" gives SZ and "100000" gives nothing.
  if (first == '6' || first == '9') return Market::SH;
  if (first == '0' || first == '2' || first == '3') return Market::SZ;
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<StockId> parseImportCode(std::string_view text, std::optional<Market> bareMarket) {
  text = trimmed(text);
  std::string_view code;
  std::optional<Market> market;
  // A bare code must be all digits; codes with letters, such as "1A0001", need their market
  // written.
  if (sixDigits(text)) {
    code = text;
    market = bareMarket ? bareMarket : usualMarket(text.front());
  } else if (text.size() == 9 && text[6] == '.') {  // 600000.SH
    code = text.substr(0, kCodeLength);
    market = marketOfLetters(text.substr(7));
  } else if (text.size() == 9 && text[2] == '.') {  // sh.600000
    code = text.substr(3);
    market = marketOfLetters(text.substr(0, 2));
  } else if (text.size() == 8) {  // sh600000
    code = text.substr(2);
    market = marketOfLetters(text.substr(0, 2));
  }
  // A form that matched no branch leaves market empty, so it fails here.
  if (!market || !sixCodeCharacters(code)) return std::nullopt;
  return makeStockId(*market, code);
}

std::optional<StockId> stockOfFileName(std::string_view path, std::optional<Market> bareMarket) {
  if (const auto slash = path.find_last_of('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // Only the last extension is removed: "600000.SH.csv" becomes "600000.SH", which then parses by
  // its dot.
  if (const auto dot = path.find_last_of('.'); dot != std::string_view::npos) path = path.substr(0, dot);
  return parseImportCode(path, bareMarket);
}

}  // namespace ostrel
