/*
 * Stores parsed definitions by name, plus an order list of (id, display name) pairs in document
 * order, all behind one mutex. Pointers from the find methods point into the map. acquire and
 * release count their holders, and reload waits for that count to reach zero before clearing.
 */
#include "formula/FormulaLibrary.h"

#include "formula/FormulaDocument.h"
#include "platform/Trace.h"

namespace ostrel {

bool FormulaLibrary::reload(const std::uint8_t* document, std::size_t size) {
  // A unique_lock is needed because wait releases the lock while blocked.
  std::unique_lock lock(mutex_);
  // A holder may still point into the definitions being replaced.
  released_.wait(lock, [this] { return users_ == 0; });
  // Cleared before the input is checked, so a failed reload leaves an empty set rather than the
  // old one.
  definitions_.clear();
  order_.clear();
  if (!document || size == 0) {
    trace("->指标公式: no formula document, the formula set is empty\n");
    return false;
  }
  std::string error;
  auto parsed = parseFormulaDocument(document, size, &error);
  if (!parsed) {
    tracef("->指标公式: formula document unreadable (%s), the formula set is empty\n", error.c_str());
    return false;
  }
  for (auto& definition : *parsed) {
    // Every definition enters the order list, even a duplicate name, so order_.size() can exceed
    // definitions_.size().
    order_.emplace_back(definition.id, definition.displayName);
    // A later definition of a name already present stays in the order list only.
    definitions_.try_emplace(definition.name, std::move(definition));
  }
  tracef("->指标公式: %zu formulas, %zu names\n", order_.size(), definitions_.size());
  return true;
}

void FormulaLibrary::acquire() {
  std::lock_guard lock(mutex_);
  ++users_;
}

void FormulaLibrary::release() {
  {
    std::lock_guard lock(mutex_);
    // An extra release cannot drive the count below zero.
    if (users_ > 0) --users_;
  }
  // Waiters are notified after the lock is released, so a woken reload can take the lock without
  // waiting on this thread.
  released_.notify_all();
}

int FormulaLibrary::useCount() const {
  std::lock_guard lock(mutex_);
  return users_;
}

const FormulaDefinition* FormulaLibrary::findByName(std::u16string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = definitions_.find(name);
  return it == definitions_.end() ? nullptr : &it->second;
}

const FormulaDefinition* FormulaLibrary::findByIdLocked(int id) const {
  // A linear scan in name order. With duplicate ids, the definition whose name sorts first wins.
  for (const auto& [name, definition] : definitions_) {
    if (definition.id == id) return &definition;
  }
  return nullptr;
}

const FormulaDefinition* FormulaLibrary::findById(int id) const {
  std::lock_guard lock(mutex_);
  return findByIdLocked(id);
}

std::u16string FormulaLibrary::nameById(int id) const {
  std::lock_guard lock(mutex_);
  const FormulaDefinition* definition = findByIdLocked(id);
  return definition ? definition->name : std::u16string();
}

int FormulaLibrary::idByDisplayName(std::u16string_view text) const {
  std::lock_guard lock(mutex_);
  // Searches document order, so with duplicate display names the first id wins. An unmatched
  // display name gives 0.
  for (const auto& [id, displayName] : order_) {
    if (displayName == text) return id;
  }
  return 0;
}

std::vector<FormulaLibrary::OrderEntry> FormulaLibrary::order() const {
  std::lock_guard lock(mutex_);
  return order_;
}

std::size_t FormulaLibrary::size() const {
  std::lock_guard lock(mutex_);
  return definitions_.size();
}

}  // namespace ostrel
