/*
 * Loads the formula set of a session without a server. The stored formula.dat is tried first; if
 * that fails, the default set folder is read, built into a document and reloaded into the global
 * formula library.
 */
#include "formula/LocalFormulaSet.h"

#include "formula/FormulaDocument.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaSetSource.h"
#include "platform/AppFolders.h"

namespace ostrel {

LocalFormulaSet::LocalFormulaSet(std::string formulaPath, std::string defaultSetFolder)
    : stored_(std::move(formulaPath)),
      defaultSetFolder_(defaultSetFolder.empty() ? builtinDataDirectory() + kBuiltinFormulaFolder
                                                 : std::move(defaultSetFolder)) {}

bool LocalFormulaSet::load() {
  if (stored_.load()) return true;
  const auto set = loadFormulaSet(defaultSetFolder_);
  FormulaLibrary* library = formulaLibrary();
  // False when the stored file fails to load and the default set cannot be read, no global library
  // exists, or the reload fails.
  return set && library && library->reload(buildFormulaDocument(set->groups));
}

}  // namespace ostrel
