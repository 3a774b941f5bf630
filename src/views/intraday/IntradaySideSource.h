#pragma once
// The side panels' view of an intraday chart's day: what the panels read comes from the
// copy the chart holds, so the column and the chart always show the same data.
#include "views/intraday/IntradayDataProvider.h"
#include "views/side/SidePanel.h"

namespace ostrel {

class IntradaySideSource : public SidePanelSource {
 public:
  explicit IntradaySideSource(const IntradayDay& day) : day_(day) {}
  QuoteObject quote() override;
  std::vector<TickRecord> ticks() override { return day_.ticks; }
  float tickPreviousClose() override { return day_.quote.previousClose; }
  std::vector<MinuteRecord> minutes() override { return day_.minutes; }
  std::optional<float> volumeRatio() override;
  std::string diagnosisText() override { return {}; }
  std::vector<SectorEntry> sectors() override { return {}; }

 private:
  const IntradayDay& day_;
};

}  // namespace ostrel
