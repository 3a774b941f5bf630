#pragma once
// The file of one user's drawings of one stock: a text file, a header with its version and
// one line per drawing, written whole and atomically. A file that does not read is set
// aside beside itself under another name and reported, and the chart starts with none.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "views/kline/drawings/ChartDrawing.h"

namespace ostrel {

inline constexpr int kDrawingFileVersion = 1;

std::string formatDrawings(const std::vector<ChartDrawing>& drawings);
// nullopt when the text is not a drawing file of this version.
std::optional<std::vector<ChartDrawing>> parseDrawings(std::string_view text);

struct DrawingLoad {
  std::vector<ChartDrawing> drawings;
  std::string problem;  // empty when the file read or does not exist
};

// Reads the file and leaves it as it is; no file is no drawings.
DrawingLoad readDrawingFile(const std::string& path);
// Reads the file; no file is no drawings. A damaged one is renamed to path + ".damaged"
// (replacing an older one there) and its problem told.
DrawingLoad loadDrawingFile(const std::string& path);
// Writes the drawings over the file, making its folder; no drawings removes it. False when
// the file could not be written.
bool saveDrawingFile(const std::string& path, const std::vector<ChartDrawing>& drawings);

}  // namespace ostrel
