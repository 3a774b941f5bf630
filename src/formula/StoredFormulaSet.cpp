/*
 * Loads or downloads the formula set, then reloads the process-wide library from the resulting
 * document; a failing step or a missing library returns false.
 */
#include "formula/StoredFormulaSet.h"

#include "formula/FormulaLibrary.h"

namespace ostrel {

bool StoredFormulaSet::load() {
  FormulaLibrary* library = formulaLibrary();
  return download_.loadFormulas() && library && library->reload(download_.document());
}

bool StoredFormulaSet::update(DataSource& source) {
  FormulaLibrary* library = formulaLibrary();
  return download_.updateFormulas(source) && library && library->reload(download_.document());
}

}  // namespace ostrel
