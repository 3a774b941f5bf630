// The web path table's addresses: values fill the query form and nothing else.
#include <gtest/gtest.h>

#include "net/WebPaths.h"

namespace ostrel {
namespace {

TEST(WebPathsTest, ValuesFillTheQueryFormAsGiven) {
  const std::pair<std::string, std::string> cases[] = {
      {webAddress("http://h/", WebPage::Update, {{"request", "4711"}}), "http://h/ostrel/update.2.php?pid=5&id=4711"},
      {webAddress("http://h/", WebPage::UpdateSignature, {{"request", "4711"}}),
       "http://h/ostrel/update.2.php?pid=5&id=4711&sig=1"},
      // Values the form does not name are left out; an encoded value goes in as it is.
      {webAddress("http://h/", WebPage::ControlDegree, {{"code", "000002"}, {"user", "a%26b"}, {"stock", "16777218"}}),
       "http://h/ostrel/kp/index.php?u=a%26b&id=16777218"},
      {webAddress("http://h/", WebPage::ServerList, {{"user", "x"}}), "http://h/ostrel/live/hq_server.php"},
      {webAddress("http://h/", WebPage::SiteHome), "http://h/"},
      // A missing value shows in the address instead of vanishing.
      {webAddress("b/", WebPage::TrendDiagnosis, {{"type", "2"}}), "b/ostrel/live/stock_trend.php?type=2&code={code}"},
      {"/m" + webQuery(WebPage::NewsMessage, {{"message", "3"}, {"user", "u"}}), "/m?id=3&u=u"},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(address, expected);
}

TEST(WebPathsTest, PathsAreRelativeToTheBaseAndQueriesStartTheQuery) {
  for (const WebPath& row : webPaths()) {
    EXPECT_FALSE(row.path.starts_with("/")) << row.path;
    EXPECT_TRUE(row.query.empty() || row.query.starts_with("?")) << row.path << row.query;
  }
}

}  // namespace
}  // namespace ostrel
