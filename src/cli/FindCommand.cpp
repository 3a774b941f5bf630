// ostrel-cli find: the keyboard wizard's matches for a text, in its order, one per line as
// display text, kind and the value Enter sends, separated by tabs.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "formula/FormulaKeyFile.h"
#include "formula/StoredFormulaSet.h"
#include "market/DataTree.h"
#include "platform/FileProblem.h"
#include "platform/ProcessObjects.h"
#include "views/lists/KeyboardWizardIndex.h"

namespace ostrel::cli {
namespace {

struct FindOptions {
  std::string dataDir;
  std::string text;
  std::string formulaKeyFile;
};

// A stock as its id in hexadecimal (its code's digits), anything else in decimal.
std::string valueText(std::uint32_t data) {
  const WizardCommand command = wizardCommandOf(data);
  char text[32];
  std::snprintf(text, sizeof text, wizardItemKind(data) == WizardItemKind::Stock ? "0x%X" : "%u", command.value);
  return text;
}

// One line per match: tabs and line breaks inside a display text become blanks.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

int runFind(const FindOptions& options) {
  if (std::string error; !options.formulaKeyFile.empty() && !loadFormulaKeyFile(options.formulaKeyFile, error)) {
    std::fprintf(stderr, "find: %s\n", error.c_str());
    return kFailed;
  }
  const DataTree tree(options.dataDir);
  CodeList codes;
  if (!codes.load(tree.codeListPath())) {
    std::fprintf(stderr, "find: cannot read the code list %s: %s\n", tree.codeListPath().c_str(),
                 readProblem(tree.codeListPath(), "damaged or not a code list").c_str());
    return kFailed;
  }
  StoredFormulaSet formulas(tree.formulaPath());
  FormulaLibrary* library = formulas.load() ? formulaLibrary() : nullptr;
  BlockManager blocks;
  blocks.load(tree.blocksPath());
  const WizardIndex index = buildWizardIndex(&codes, library, blocks.data().get());
  // Typed letters reach the wizard in upper case.
  std::string text = options.text;
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const WizardEntry* entry : index.match(text)) {
    std::printf("%s\t%s\t%s\n", oneLine(entry->display).c_str(), wizardItemKindName(wizardItemKind(entry->data)),
                valueText(entry->data).c_str());
  }
  destroyProcessObjects();
  return 0;
}

void addFindCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<FindOptions>();
  CLI::App* find = app.add_subcommand("find", "the keyboard wizard's matches for a text");
  find->add_option("--data-dir", options->dataDir, "data directory")->required();
  find->add_option("text", options->text, "what is typed: a code, pinyin initials, a number")->required();
  find->add_option(kFormulaKeyFileOption, options->formulaKeyFile, kFormulaKeyFileHelp);
  find->callback([options, &exitCode] { exitCode = runFind(*options); });
}

[[maybe_unused]] const bool registered = registerCommand(&addFindCommand);

}  // namespace
}  // namespace ostrel::cli
