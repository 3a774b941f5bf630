#pragma once
// The user's own stock list, kept in usrstock.dat as lines of "id;time added".
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "market/StockId.h"
#include "platform/ProcessObjects.h"

namespace ostrel {

struct UserStock {
  StockId id;
  std::int64_t added;
};

class UserStockList {
 public:
  static constexpr int kTeardownRank = teardown_rank::kUserStockList;
  static UserStockList* instance() { return ProcessObject<UserStockList>::instance(); }
  static void destroy() { ProcessObject<UserStockList>::destroy(); }

  // Reads the client's usrstock.dat (a missing file gives an empty list).
  UserStockList();
  explicit UserStockList(std::string path);
  ~UserStockList();

  // Updates the time of a stock already listed, otherwise appends it.
  void add(StockId id, std::int64_t added);
  bool remove(StockId id);
  // False when either index is outside the list.
  bool swap(std::size_t i, std::size_t j);
  bool save() const;

  std::vector<UserStock> entries() const;
  bool contains(StockId id) const;

 private:
  void load();

  std::string path_;
  mutable std::mutex mutex_;
  std::vector<UserStock> entries_;
};

}  // namespace ostrel
