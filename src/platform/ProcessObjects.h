#pragma once
// Process-wide objects: each is created by its accessor on first use and lives until its
// destroy function runs. destroyProcessObjects() tears down every object that exists, in
// the fixed order given by each type's kTeardownRank (lower first).
//
// A type opts in by declaring `static constexpr int kTeardownRank` and, when its
// construction can fail, `static std::unique_ptr<T> create()` returning null on failure;
// an accessor whose construction failed keeps returning null.
#include <functional>
#include <memory>
#include <mutex>

namespace ostrel {

namespace teardown_rank {
// The order in which the run tears the objects down.
inline constexpr int kFormulaEngine = 1;
inline constexpr int kBlockDirectory = 2;
inline constexpr int kFormulaLibrary = 3;
inline constexpr int kChartSettings = 4;
inline constexpr int kUserStockList = 5;
inline constexpr int kSkinDirectory = 6;
inline constexpr int kHttpClient = 7;
inline constexpr int kGapAdjustSettings = 8;
inline constexpr int kImageCache = 9;
}  // namespace teardown_rank

void registerTeardown(int rank, void (*destroy)());
void destroyProcessObjects();

template <class T>
class ProcessObject {
 public:
  static T* instance() {
    std::lock_guard lock(state().mutex);
    State& s = state();
    if (!s.object && !s.failed) {
      s.object = make();
      if (s.object) {
        registerTeardown(T::kTeardownRank, &ProcessObject::destroy);
      } else {
        s.failed = true;
      }
    }
    return s.object.get();
  }

  // Deletes the object (if any) and resets the accessor, which will create a new one.
  static void destroy() {
    std::unique_ptr<T> doomed;
    {
      std::lock_guard lock(state().mutex);
      doomed = std::move(state().object);
      state().failed = false;
    }
  }

  static bool exists() {
    std::lock_guard lock(state().mutex);
    return state().object != nullptr;
  }

 private:
  struct State {
    std::recursive_mutex mutex;
    std::unique_ptr<T> object;
    bool failed = false;
  };
  static State& state() {
    static State s;
    return s;
  }
  static std::unique_ptr<T> make() {
    if constexpr (requires { T::create(); }) {
      return T::create();
    } else {
      return std::make_unique<T>();
    }
  }
};

}  // namespace ostrel
