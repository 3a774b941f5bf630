/*
 * Turns the user's drawings into a line-based text file and back, and loads and saves that file.
 * The first line holds a magic word and a version. Each further line is one drawing: family, tool
 * key, six-hex-digit colour, style, width, anchor count, the (time, price) anchors and the note as
 * one encoded word. Parsing is all or nothing: one bad line, a bad header or leftover words reject
 * the whole file. Loading sets a damaged file aside. Saving an empty list deletes the file, and
 * any other list is written through replaceFile.
 */
#include "views/kline/drawings/DrawingFile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/FileReplace.h"

namespace ostrel {
namespace {

constexpr std::string_view kMagic = "ostrel-drawings";
constexpr std::size_t kFileLimit = 4 << 20;  // far above any hand-made set of drawings
constexpr mode_t kFileMode = 0644;
constexpr int kMaxWidth = 8;

// Every style other than Dotted is written as "solid".
std::string_view styleKey(LineStyle style) { return style == LineStyle::Dotted ? "dotted" : "solid"; }

// The note text as one word: bytes outside printable ASCII, '%' and space as %XX.
std::string encodeText(const std::string& text) {
  // A lone "-" stands for an empty note. Because '-' is also encoded as %2D, an encoded note can
  // never be exactly "-".
  if (text.empty()) return "-";
  std::string out;
  for (unsigned char c : text) {
    // Keeps printable ASCII other than space, '%' and '-'. Every other byte, including each byte
    // of a UTF-8 character, becomes % followed by two uppercase hex digits; a space, for example,
    // becomes %20.
    if (c > ' ' && c < 0x7f && c != '%' && c != '-') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::optional<std::string> decodeText(const std::string& word) {
  if (word == "-") return std::string();
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out += word[i];
      continue;
    }
    // A '%' needs two more characters after it; "%4" at the end of the word is refused.
    if (i + 2 >= word.size()) return std::nullopt;
    unsigned value = 0;
    if (std::sscanf(word.substr(i + 1, 2).c_str(), "%2x", &value) != 1) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

std::optional<ChartDrawing> parseLine(const std::string& line) {
  std::istringstream in(line);
  std::string family, tool, colour, style, text;
  int width = 0, count = 0;
  // The six head words must all be present, and width and count must read as integers.
  if (!(in >> family >> tool >> colour >> style >> width >> count)) return std::nullopt;
  ChartDrawing d;
  if (family == "day") d.family = DrawingFamily::Daily;
  else if (family == "minute") d.family = DrawingFamily::Minute;
  else return std::nullopt;
  auto parsedTool = toolOfKey(tool);
  // The anchor count must match the tool exactly. A segment line with three anchors is refused
  // rather than cut to two.
  if (!parsedTool || count != anchorCount(*parsedTool)) return std::nullopt;
  d.tool = *parsedTool;
  unsigned rgb = 0;
  char extra = 0;
  // The word must be six characters. If a non-hex character sits inside them, %6x stops early and
  // %c matches it, so the scan count becomes 2 and the line is refused. For example, "ff00zz"
  // gives 2.
  if (colour.size() != 6 || std::sscanf(colour.c_str(), "%6x%c", &rgb, &extra) != 1) return std::nullopt;
  // The hex number splits into its bytes: 0xFFFF00 gives red 255, green 255 and blue 0. The
  // uint8_t casts drop the higher bits.
  d.color = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
  if (style == "solid") d.style = LineStyle::Solid;
  else if (style == "dotted") d.style = LineStyle::Dotted;
  else return std::nullopt;
  // Widths from 1 to 8 are accepted; anything else rejects the line.
  if (width < 1 || width > kMaxWidth) return std::nullopt;
  d.width = width;
  for (int k = 0; k < count; ++k) {
    DrawingAnchor a;
    // A price that reads as infinity or NaN is refused.
    if (!(in >> a.time >> a.price) || !std::isfinite(a.price)) return std::nullopt;
    d.anchors.push_back(a);
  }
  if (!(in >> text)) return std::nullopt;
  auto decoded = decodeText(text);
  if (!decoded) return std::nullopt;
  d.text = std::move(*decoded);
  std::string rest;
  // Any word after the note means the line is malformed.
  if (in >> rest) return std::nullopt;
  return d;
}

}  // namespace

std::string formatDrawings(const std::vector<ChartDrawing>& drawings) {
  std::string out = std::string(kMagic) + " " + std::to_string(kDrawingFileVersion) + "\n";
  for (const ChartDrawing& d : drawings) {
    char head[96];
    // The head is written with the same words parseLine expects. The string views are printed with
    // an explicit length because they need not end in a NUL.
    std::snprintf(head, sizeof head, "%s %.*s %06x %.*s %d %zu", d.family == DrawingFamily::Minute ? "minute" : "day",
                  static_cast<int>(toolKey(d.tool).size()), toolKey(d.tool).data(), d.color.rgb(),
                  static_cast<int>(styleKey(d.style).size()), styleKey(d.style).data(), d.width, d.anchors.size());
    out += head;
    for (const DrawingAnchor& a : d.anchors) {
      char anchor[64];
      // %.17g prints enough significant digits for the price to read back as the same double.
      std::snprintf(anchor, sizeof anchor, " %d %.17g", a.time, a.price);
      out += anchor;
    }
    out += " " + encodeText(d.text) + "\n";
  }
  return out;
}

std::optional<std::vector<ChartDrawing>> parseDrawings(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string header;
  if (!std::getline(in, header)) return std::nullopt;
  std::istringstream head(header);
  std::string magic;
  int version = 0;
  std::string rest;
  // The header must have exactly the magic word and the current version. A file from any other
  // version is refused as a whole.
  if (!(head >> magic >> version) || magic != kMagic || version != kDrawingFileVersion || (head >> rest))
    return std::nullopt;
  std::vector<ChartDrawing> drawings;
  for (std::string line; std::getline(in, line);) {
    // Blank lines are skipped, so a trailing newline or empty lines between drawings are accepted.
    if (line.empty()) continue;
    auto d = parseLine(line);
    // A single bad line rejects the whole file instead of loading only the good drawings.
    if (!d) return std::nullopt;
    drawings.push_back(std::move(*d));
  }
  return drawings;
}

DrawingLoad readDrawingFile(const std::string& path) {
  std::error_code ec;
  // A missing file, or one whose existence cannot be checked, loads as no drawings with no problem
  // set.
  if (!std::filesystem::exists(path, ec)) return {};
  auto bytes = readFileBytes(path, kFileLimit);
  std::optional<std::vector<ChartDrawing>> drawings;
  if (bytes) drawings = parseDrawings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (drawings) return {std::move(*drawings), {}};
  // A file that exists but cannot be read within the size limit, or does not parse, comes back as
  // no drawings plus a message naming the path.
  return {{}, "the drawing file " + path + " is damaged"};
}

DrawingLoad loadDrawingFile(const std::string& path) {
  DrawingLoad load = readDrawingFile(path);
  if (load.problem.empty()) return load;
  const std::string aside = path + ".damaged";
  std::error_code ec;
  // Renaming the damaged file to path plus ".damaged" keeps its content from being overwritten by
  // a later save to the same path. Whether or not the rename succeeds is added to the message.
  std::filesystem::rename(path, aside, ec);
  load.problem += ec ? " and could not be set aside: " + ec.message() : "; it was set aside as " + aside;
  return load;
}

bool saveDrawingFile(const std::string& path, const std::vector<ChartDrawing>& drawings) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An empty list removes the file instead of writing a header-only file. Removing a file that is
  // not there sets no error, so the call returns true.
  if (drawings.empty()) {
    fs::remove(path, ec);
    return !ec;
  }
  // The parent directories are created first; an error here is not returned, and the result
  // depends on replaceFile alone.
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string text = formatDrawings(drawings);
  return replaceFile(path, text.data(), text.size(), kFileMode);
}

}  // namespace ostrel
