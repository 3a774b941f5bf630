/*
 * Converts between stock codes typed or stored as text and the packed StockId, where the code
 * characters become hexadecimal nibbles and the market sits above them. Text enters through
 * parseStockCode, which takes the market from a two-letter prefix or from the leading characters
 * of a bare code. It passes to the makeStockId text overload, which checks for six hexadecimal
 * characters. hexPrefixValue then turns them into nibbles and the constexpr makeStockId packs
 * them. The remaining functions read the market back from the high bits and format or classify the
 * code.
 */
#include "market/StockId.h"

#include <cctype>
#include <cstdio>

namespace ostrel {

namespace {

// Returns -1 for anything that is not a hexadecimal digit; A-F are taken in either case.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint32_t hexPrefixValue(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = hexDigit(c);
    if (digit < 0) break;
    // Each digit shifts in four bits, so "1A0001" gives 0x1A0001; past eight digits the earliest
    // ones fall off the top of the 32-bit value.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::optional<StockId> makeStockId(Market market, std::string_view code) {
  // Checking every character here means hexPrefixValue reads all six instead of stopping early.
  if (code.size() != 6) return std::nullopt;
  for (char c : code) {
    if (hexDigit(c) < 0) return std::nullopt;
  }
  return makeStockId(market, hexPrefixValue(code));
}

std::optional<StockId> parseStockCode(std::string_view text) {
  auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  if (text.size() == 8) {
    std::string prefix{upper(text[0]), upper(text[1])};
    Market market;
    if (prefix == "SH") {
      market = Market::SH;
    } else if (prefix == "SZ") {
      market = Market::SZ;
    } else if (prefix == "SB") {
      market = Market::SB;
    } else {
      return std::nullopt;
    }
    return makeStockId(market, text.substr(2));
  }
  if (text.size() != 6) return std::nullopt;
  char first = upper(text[0]);
  char second = upper(text[1]);
  // Only the first two characters decide: "1A0001" and "600000" go to Shanghai, while "000001" and
  // "399001" go to Shenzhen.
  bool shanghai = first == '6' || first == '9' || (first == '1' && (second == 'A' || second == 'B' || second == 'C'));
  return makeStockId(shanghai ? Market::SH : Market::SZ, text);
}

Market marketOf(StockId id) {
  // The thresholds match market << 24 (SH 0, SZ 1, SB 2); any id with higher bits set also reads
  // as SB.
  if (id < 0x1000000) return Market::SH;
  if (id < 0x2000000) return Market::SZ;
  return Market::SB;
}

std::string codeText(StockId id) {
  char buffer[16];
  // The mask drops the market bits, and %X prints uppercase, so a code parsed from "1a0001" comes
  // back as "1A0001".
  std::snprintf(buffer, sizeof buffer, "%06X", id & kCodeMask);
  return buffer;
}

std::uint16_t marketLetters(StockId id) {
  switch (marketOf(id)) {
    case Market::SH: return kLettersSH;
    case Market::SZ: return kLettersSZ;
    case Market::SB: return kLettersSB;
  }
  return kLettersSH;
}

std::string marketLettersText(StockId id) {
  switch (marketOf(id)) {
    case Market::SH: return "SH";
    case Market::SZ: return "SZ";
    case Market::SB: return "SB";
  }
  return "SH";
}

std::optional<Market> marketFromLetters(std::uint16_t letters) {
  switch (letters) {
    case kLettersSH: return Market::SH;
    case kLettersSZ: return Market::SZ;
    case kLettersSB: return Market::SB;
    default: return std::nullopt;
  }
}

bool isIndex(StockId id) {
  std::string code = codeText(id);
  auto startsWith = [&](std::string_view prefix) { return code.compare(0, prefix.size(), prefix) == 0; };
  switch (marketOf(id)) {
    // The prefixes compare against codeText's uppercase text, so the same code 000001 is an index
    // in Shanghai but not in Shenzhen.
    case Market::SH: return startsWith("000") || startsWith("1A") || startsWith("1B") || startsWith("1C");
    case Market::SZ: return startsWith("39");
    case Market::SB: return false;
  }
  return false;
}

}  // namespace ostrel
