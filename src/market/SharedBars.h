#pragma once
// Bars that a view copy shares with the series it was copied from until either side
// changes them: selecting a stock then holds its bars once, not twice. Every use is under
// the owning series' lock; a side that is about to change shared bars takes its own copy
// first, so the other side never sees them change.
#include <memory>
#include <vector>

#include "market/Records.h"

namespace ostrel {

class SharedBars {
 public:
  const std::vector<KBar>& get() const { return data_ ? *data_ : empty(); }
  // The bars to change in place, copied first while another series shares them.
  std::vector<KBar>& edit() {
    if (!data_) data_ = std::make_shared<std::vector<KBar>>();
    else if (data_.use_count() > 1) data_ = std::make_shared<std::vector<KBar>>(*data_);
    return *data_;
  }
  void set(std::vector<KBar> bars) { data_ = std::make_shared<std::vector<KBar>>(std::move(bars)); }
  // The bars moved out, or copied when shared; empty afterwards.
  std::vector<KBar> take() {
    std::vector<KBar> out = data_ && data_.use_count() == 1 ? std::move(*data_) : get();
    data_.reset();
    return out;
  }

 private:
  static const std::vector<KBar>& empty() {
    static const std::vector<KBar> none;
    return none;
  }
  std::shared_ptr<std::vector<KBar>> data_;
};

}  // namespace ostrel
