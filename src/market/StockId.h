#pragma once
// Stock identity: six code characters as hexadecimal nibbles in bits 0-23 and the market
// in bits 24-25 (600000 in Shanghai is 0x600000, 399001 in Shenzhen is 0x1399001).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

using StockId = std::uint32_t;

enum class Market : std::uint8_t { SH = 0, SZ = 1, SB = 2 };

// The market letters as the 16-bit value stored on the wire and in files ("SH" is
// 0x4853: the two ASCII letters in memory order).
inline constexpr std::uint16_t kLettersSH = 0x4853;
inline constexpr std::uint16_t kLettersSZ = 0x5A53;
inline constexpr std::uint16_t kLettersSB = 0x4253;

inline constexpr StockId kCodeMask = 0xFFFFFF;

constexpr StockId makeStockId(Market market, std::uint32_t codeNibbles) {
  return (static_cast<StockId>(market) << 24) | (codeNibbles & kCodeMask);
}

// Parses six code characters (digits and A-F, e.g. "600000", "1A0001"); nothing when the
// text is not six hexadecimal characters.
std::optional<StockId> makeStockId(Market market, std::string_view code);

// The value of the hexadecimal digits at the start of text, stopping at the first other
// character (as codes are stored in the download headers and finance records).
std::uint32_t hexPrefixValue(std::string_view text);

// Parses what a user types for a stock: "SH600000", "sz000001" or a bare six-character
// code, whose market follows the usual numbering (6, 9 and 1A/1B/1C to Shanghai, else
// Shenzhen).
std::optional<StockId> parseStockCode(std::string_view text);

Market marketOf(StockId id);
std::string codeText(StockId id);                 // "%06X" of the low 24 bits
std::uint16_t marketLetters(StockId id);          // kLettersSH / SZ / SB
std::string marketLettersText(StockId id);        // "SH", "SZ", "SB"
std::optional<Market> marketFromLetters(std::uint16_t letters);

// An index is an SH code beginning with "000", "1A", "1B" or "1C", or an SZ code
// beginning with "39".
bool isIndex(StockId id);

}  // namespace ostrel
