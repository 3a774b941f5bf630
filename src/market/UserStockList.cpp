/*
 * Keeps the user's stock list in memory, reads it from the file at construction and writes it back
 * on destruction or through an explicit save. Edits and reads lock mutex_; load runs only from the
 * constructor and takes no lock.
 */
#include "market/UserStockList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "market/DataFile.h"
#include "market/ClientDataTree.h"

namespace ostrel {
namespace {
constexpr std::size_t kMaxLine = 255;
}

UserStockList::UserStockList() : UserStockList(clientDataTree().userStocksPath()) {}

UserStockList::UserStockList(std::string path) : path_(std::move(path)) { load(); }

UserStockList::~UserStockList() { save(); }

void UserStockList::load() {
  auto bytes = readWholeFile(path_);
  if (!bytes) return;
  std::string text(bytes->begin(), bytes->end());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t newline = text.find('\n', start);
    if (newline == std::string::npos) newline = text.size();
    // A line longer than kMaxLine keeps only its first 255 characters.
    std::string line = text.substr(start, std::min(newline - start, kMaxLine));
    start = newline + 1;
    // Skips blank lines, including a lone carriage return left by CRLF line ends.
    if (line.empty() || line == "\r") continue;
    std::size_t cut = line.find_first_of(";\r");
    std::string idText = line.substr(0, cut);
    // "6291456;120\r" gives id text "6291456" and time "120"; a line without ';' gets time 0 from
    // the empty text.
    std::string timeText = cut != std::string::npos && line[cut] == ';' ? line.substr(cut + 1) : "";
    // Text that is not a number parses as 0, and ids repeated in the file are all kept, whereas
    // add keeps one entry per id.
    entries_.push_back({static_cast<StockId>(std::strtoul(idText.c_str(), nullptr, 10)),
                        std::strtoll(timeText.c_str(), nullptr, 10)});
  }
}

void UserStockList::add(StockId id, std::int64_t added) {
  std::lock_guard lock(mutex_);
  // An existing entry keeps its place in the list and only its time changes.
  for (auto& entry : entries_) {
    if (entry.id == id) {
      entry.added = added;
      return;
    }
  }
  entries_.push_back({id, added});
}

bool UserStockList::remove(StockId id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const UserStock& e) { return e.id == id; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

bool UserStockList::swap(std::size_t i, std::size_t j) {
  std::lock_guard lock(mutex_);
  if (i >= entries_.size() || j >= entries_.size()) return false;
  std::swap(entries_[i], entries_[j]);
  return true;
}

bool UserStockList::save() const {
  std::string text;
  {
    // The text is built under the lock and written after it is released, so file I/O does not hold
    // the lock.
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
      char line[64];
      // Ids are written in decimal, the same form load reads back with strtoul.
      std::snprintf(line, sizeof line, "%d;%lld\n", static_cast<int>(entry.id), static_cast<long long>(entry.added));
      text += line;
    }
  }
  return writeWholeFile(path_, text.data(), text.size());
}

std::vector<UserStock> UserStockList::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

bool UserStockList::contains(StockId id) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const UserStock& e) { return e.id == id; });
}

}  // namespace ostrel
