/*
 * Turns the shared chart choices into the command numbers whose menu items carry a check mark. The
 * period and the pane count are offsets from a base command, while each adjust mode maps to its
 * own command. Any other mode leaves adjustCommand at 0.
 */
#include "views/common/ChartSettings.h"

#include "platform/CommandNumbers.h"

namespace ostrel {

ChartMenuChecks chartMenuChecks(KPeriod period, int paneCount, AdjustMode adjustMode) {
  ChartMenuChecks checks;
  checks.periodCommand = cmd::kPeriodBase + static_cast<int>(period);
  // A pane count of 2 checks kPaneCountBase + 2.
  checks.paneCountCommand = cmd::kPaneCountBase + paneCount;
  switch (adjustMode) {
    case AdjustMode::None: checks.adjustCommand = cmd::kAdjustNone; break;
    case AdjustMode::Backward: checks.adjustCommand = cmd::kAdjustBackward; break;
    case AdjustMode::Forward: checks.adjustCommand = cmd::kAdjustForward; break;
  }
  return checks;
}

ChartMenuChecks chartMenuChecks(const ChartSettings& settings) {
  // Reads each atomic on its own, so a change made meanwhile can show in one field and not yet in
  // another.
  return chartMenuChecks(settings.period(), settings.paneCount(), settings.adjustMode());
}

}  // namespace ostrel
