/*
 * Builds the K-line view from the stored pane configuration and writes that configuration back
 * when the view is destroyed. The constructor reads the pane count, the pane names and the main
 * formula, falling back to the defaults. It binds the main formula, builds the panes and shows the
 * current stock through the controller. On writing, each pane's name comes from the formula
 * library when its formula is bound, and otherwise from the stored slot names.
 */
#include "views/kline/KLineView.h"

#include "platform/Trace.h"
#include "views/kline/KLineRenderers.h"
#include "views/kline/PaneConfig.h"

namespace ostrel {

KLineView::KLineView(KLineServices services, KLineHost* host) : input_(model_, std::move(services), host) {
  int count = kDefaultPaneCount;
  std::vector<std::u16string> stored;
  std::u16string mainName = kDefaultMainFormula;
  // Without a readable configuration file the view starts with kDefaultPaneCount panes, the
  // default slot names and the default main formula.
  if (auto config = readPaneConfig(input_.services().paneConfigPath)) {
    stored = config->names;
    count = config->paneCount;
    // An empty main formula in the file keeps the default name.
    if (!config->mainFormula.empty()) mainName = config->mainFormula;
  }
  // The stored names are always filled up to nine slots, so later lookups by slot index stay in
  // range.
  model_.paneFormulaNames = paneFormulaNames(stored);
  input_.bindMain(mainName);
  input_.buildPanes(count, -1);
  input_.setStock();
}

KLineView::~KLineView() { writeConfig(); }

void KLineView::paint(Canvas& canvas) const { paintKLine(canvas, model_); }

void KLineView::writeConfig() const {
  const KLineServices& services = input_.services();
  // An empty path means the configuration is never written.
  if (services.paneConfigPath.empty()) return;
  std::vector<std::u16string> names;
  bool mainKnown = false;
  {
    std::unique_ptr<FormulaLibraryHold> hold;
    // The hold exists only within this block while the library is queried, and is released before
    // the file is written.
    if (services.library) hold = std::make_unique<FormulaLibraryHold>(*services.library);
    const auto& panes = model_.panes();
    for (std::size_t i = 0; i < panes.size(); ++i) {
      std::u16string name;
      if (services.library && panes[i]->formula && panes[i]->formula->isBound())
        name = services.library->nameById(panes[i]->formula->formulaId());
      // The slot index is capped at the last slot, so a pane beyond the ninth reuses the ninth
      // slot's name.
      if (name.empty()) name = model_.paneFormulaNames[std::min<std::size_t>(i, kPaneFormulaSlots - 1)];
      names.push_back(name);
    }
    mainKnown = services.library && services.library->findByName(model_.mainFormulaName());
  }
  // The main formula is written only if the library knows its name. Otherwise the file gets no
  // main record and the next read falls back to the default.
  if (!writePaneConfig(services.paneConfigPath, names, mainKnown ? model_.mainFormulaName() : std::u16string()))
    trace("-> techwin.conf could not be written");
}

}  // namespace ostrel
