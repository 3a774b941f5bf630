#pragma once
// The process-wide formula set: definitions by name and the (id, display name) list in
// document order, rebuilt from the deciphered formula document on reload.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/FormulaDefinition.h"
#include "platform/ProcessObjects.h"

namespace ostrel {

class FormulaLibrary {
 public:
  static constexpr int kTeardownRank = teardown_rank::kFormulaLibrary;
  using OrderEntry = std::pair<int, std::u16string>;

  // Replaces the contents with the definitions of a deciphered document. With no
  // document, or one that does not parse, the library stays empty (and says why in a
  // trace); false then. Waits until no caller holds the library.
  bool reload(const std::uint8_t* document, std::size_t size);
  bool reload(const std::vector<std::uint8_t>& document) { return reload(document.data(), document.size()); }

  // Definitions found between acquire and release stay valid until release.
  void acquire();
  void release();
  int useCount() const;

  const FormulaDefinition* findByName(std::u16string_view name) const;
  // The first definition with the id, in name order.
  const FormulaDefinition* findById(int id) const;
  std::u16string nameById(int id) const;
  // The id of the first order entry whose display name equals text, or 0.
  int idByDisplayName(std::u16string_view text) const;
  // A copy, so that it can be read without holding the library.
  std::vector<OrderEntry> order() const;
  std::size_t size() const;

 private:
  const FormulaDefinition* findByIdLocked(int id) const;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  int users_ = 0;
  std::map<std::u16string, FormulaDefinition, std::less<>> definitions_;
  std::vector<OrderEntry> order_;
};

// Holds the library for the lifetime of the guard.
class FormulaLibraryHold {
 public:
  explicit FormulaLibraryHold(FormulaLibrary& library) : library_(library) { library_.acquire(); }
  ~FormulaLibraryHold() { library_.release(); }
  FormulaLibraryHold(const FormulaLibraryHold&) = delete;
  FormulaLibraryHold& operator=(const FormulaLibraryHold&) = delete;

 private:
  FormulaLibrary& library_;
};

inline FormulaLibrary* formulaLibrary() { return ProcessObject<FormulaLibrary>::instance(); }

}  // namespace ostrel
