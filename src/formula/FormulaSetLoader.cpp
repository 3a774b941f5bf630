/*
 * Feeds the library from formula.dat. load reloads it even when the file could not be used, while
 * update reloads it only after a download succeeds.
 */
#include "formula/FormulaSetLoader.h"

namespace ostrel {

FormulaSetLoader::FormulaSetLoader(FormulaLibrary& library, std::string path)
    : library_(library), download_(std::move(path)) {}

bool FormulaSetLoader::load() {
  const bool loaded = download_.loadFormulas();
  library_.reload(download_.document());
  return loaded;
}

bool FormulaSetLoader::update(DataSource& source) {
  if (!download_.updateFormulas(source)) return false;
  library_.reload(download_.document());
  return true;
}

}  // namespace ostrel
