/*
 * Maps font faces to and from their names through one table, which both functions search in order.
 * An unknown name gives no face, and a face missing from the table gives "?".
 */
#include "gfx/Font.h"

#include <strings.h>

#include <string>

namespace ostrel {
namespace {

struct FaceName {
  FontFace face;
  const char* name;
};
constexpr FaceName kFaceNames[] = {
    {FontFace::Song, "宋体"},
    {FontFace::Hei, "黑体"},
    {FontFace::System, "System"},
    {FontFace::Arial, "Arial"},
};

}  // namespace

std::optional<FontFace> fontFaceByName(std::string_view name) {
  std::string text(name);
  for (const FaceName& entry : kFaceNames) {
    // strcasecmp folds only ASCII letters, so the Latin names match in any case while the UTF-8
    // names must match byte for byte.
    if (strcasecmp(text.c_str(), entry.name) == 0) return entry.face;
  }
  return std::nullopt;
}

const char* fontFaceName(FontFace face) {
  for (const FaceName& entry : kFaceNames) {
    if (entry.face == face) return entry.name;
  }
  return "?";
}

}  // namespace ostrel
