// The news ticker, the pop-up messages and the readable pages of the web side over a
// generated market.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "net/MessagePop.h"
#include "net/NewsFeed.h"
#include "server/marketweb/MarketEndpoints.h"
#include "server/web/NewsFiles.h"
#include "support/DemoMarketFolder.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// One fixed instant serves both as the generation time passed to DemoOptions and as the endpoints'
// fixedClock, so every page is built against the same "now" as the market data.
const std::int64_t kNow = testing::afterDemoClose();
// The formula set is read from the source tree; the tech_tip checks below depend on the formula
// with id 100 in it.
const std::string kFormulaDir = OSTREL_SOURCE_DIR "/data/formulas";

// The demo market is generated once for the whole suite, because market_ and dir_ are static. Each
// test gets its own fixture object, so registry_ starts empty and is filled again in SetUp.
class NewsPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // If generation fails, the ASSERT below stops the set-up, and dir_ stays empty for every test.
    market_ = std::make_unique<testing::DemoMarketFolder>("news-pages", DemoOptions{60, 1, kNow});
    ASSERT_TRUE(market_->generated());
    dir_ = market_->dir();
  }
  static void TearDownTestSuite() { market_.reset(); }

  void SetUp() override {
    // Removes whatever an earlier test wrote to the news folder. The first test relies on there
    // being no ticker file when it makes its first rollnews request.
    fs::remove_all(newsFolder(dir_));
    // The endpoints read the shared market folder but answer through this test's own registry.
    installMarketEndpoints(registry_, DataTree(dir_), fixedClock(kNow), kFormulaDir);
  }

  // Splits the path at the first '?' and adds the leading '/'. The query is split on '&', and each
  // pair at its first '='; a pair with no '=' gets an empty value. Values are not percent-decoded,
  // so markup such as "<b>" reaches the endpoints as written. Example:
  // "ostrel/live/msg_pop.php?v=1&u=demo&p=" gives the path "/ostrel/live/msg_pop.php" with v=1,
  // u=demo and p="". "?u=demo" gives the path "/".
  WebReply get(const std::string& path) {
    WebRequest request;
    const auto q = path.find('?');
    request.path = "/" + path.substr(0, q);
    if (q != std::string::npos) {
      std::istringstream query(path.substr(q + 1));
      for (std::string pair; std::getline(query, pair, '&');) {
        const auto eq = pair.find('=');
        request.params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
      }
    }
    return registry_.answer(request);
  }

  static std::unique_ptr<testing::DemoMarketFolder> market_;
  static std::string dir_;
  WebRegistry registry_;
};

std::unique_ptr<testing::DemoMarketFolder> NewsPagesTest::market_;
std::string NewsPagesTest::dir_;

TEST_F(NewsPagesTest, TheFirstNewsRequestWritesTheMarketsMoversWhoseLinksArePagesOfThisServer) {
  const WebReply news = get("ostrel/live/rollnews.php");
  ASSERT_EQ(news.status, 200);
  // The ticker reply must parse into at least five items, each of which is then fetched as a page
  // of this registry.
  const auto items = parseNewsText(news.body);
  ASSERT_GE(items.size(), 5u);
  for (const NewsItem& item : items) {
    // Links must be local paths, because the next line strips the '/' that get adds back.
    ASSERT_EQ(item.link.front(), '/') << item.link;
    const WebReply page = get(item.link.substr(1));
    EXPECT_EQ(page.status, 200) << item.link;
  }
  // The file is kept: an operator's own news replaces it.
  ASSERT_TRUE(writeRollNews(dir_, {{"自己的新闻", "http://example/1"}}, nullptr));
  // An operator file is served as written: one line per item, the title and link joined by a tab
  // and ended with CR LF.
  EXPECT_EQ(get("ostrel/live/rollnews.php").body, "自己的新闻\thttp://example/1\r\n");
}

TEST_F(NewsPagesTest, PostedMessagesGetIncreasingIdsAndTheNewestIsServedEscaped) {
  std::string error;
  StoredMessage message;
  // The title holds markup characters, quotes and a tab; the url holds '&'; the description holds
  // a line feed and the "]]>" sequence. All of these must survive storing and serving.
  message.title = "a<b>&\"c\"\ttab";
  message.url = "http://h/x.php?a=1&b=2";
  message.description = "第一行\n第二行]]>";
  message.pubDate = kNow;
  // A failed append leaves first empty and puts the reason into error.
  const auto first = appendMessage(dir_, message, &error);
  ASSERT_TRUE(first) << error;
  message.title = "later";
  const auto second = appendMessage(dir_, message, &error);
  ASSERT_TRUE(second);
  // Ids are consecutive: the second append gets exactly one more than the first.
  EXPECT_EQ(second->id, first->id + 1);

  // msg_pop answers with only the newest message, which is "later" here.
  const WebReply reply = get("ostrel/live/msg_pop.php?v=1&u=demo&p=");
  // The reply is parsed back and compared field by field, so whatever escaping the reply uses must
  // be undone exactly by parseMessagePop.
  const auto parsed = parseMessagePop(reply.body);
  ASSERT_TRUE(parsed) << reply.body;
  EXPECT_EQ(parsed->id, second->id);
  EXPECT_EQ(parsed->title, "later");
  EXPECT_EQ(parsed->url, "http://h/x.php?a=1&b=2");
  EXPECT_EQ(parsed->description, "第一行 第二行]]>");  // one line per message in the file

  // readMessages returns messages in append order: the second-to-last record is the first message
  // posted in this test.
  const auto stored = readMessages(dir_);
  ASSERT_GE(stored.size(), 2u);
  // The stored title has its tab turned into a space, like the description's line feed; the other
  // characters are kept.
  EXPECT_EQ(stored[stored.size() - 2].title, "a<b>&\"c\" tab");
  EXPECT_EQ(parseMessagePop(messageXml(stored[stored.size() - 2]))->title, "a<b>&\"c\" tab");
}

// Four threads append five messages each with no coordination. Distinct ids show in the set being
// as large as the record list, since a repeated id would shrink the set. The count check shows
// that none of the 20 appends was lost.
TEST_F(NewsPagesTest, MessagesPostedAtTheSameTimeAllKeepDistinctIds) {
  constexpr int kWriters = 4, kEach = 5;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([] {
      for (int i = 0; i < kEach; ++i) {
        StoredMessage message;
        message.title = "m";
        // Failures are ignored here; a lost append shows up only in the count check after the
        // join.
        appendMessage(dir_, message, nullptr);
      }
    });
  }
  for (auto& t : writers) t.join();
  const auto stored = readMessages(dir_);
  std::set<int> ids;
  for (const auto& m : stored) ids.insert(m.id);
  EXPECT_EQ(ids.size(), stored.size());
  EXPECT_GE(stored.size(), static_cast<std::size_t>(kWriters * kEach));
}

TEST_F(NewsPagesTest, EveryMenuPageIsAReadablePageWithoutScript) {
  // Query for the cashflow pages: market 0 and stock code 600000.
  const std::string stock = "m=0&c=600000";
  const char* paths[] = {
      "ostrel/report/report_cash_flow_in_top.php?u=demo", "ostrel/report/report_cash_flow_out_top.php?u=demo",
      "ostrel/tip/tip_classic.php?u=demo", "ostrel/stockpool/pool_week.php?u=demo", "ostrel/stockpool/pool_month.php?u=demo",
      "ostrel/stockpool/pool_week_super.php?u=demo", "ostrel/stockpool/pool_month_super.php?u=demo",
      "ostrel/stockpool/pool_cash_super.php?u=demo", "ostrel/report/report_yaowen.php?u=demo",
      "ostrel/report/report_gonggao.php?u=demo", "ostrel/report/report_waiwei.php?u=demo",
      "ostrel/report/report_chuanwen.php?u=demo", "ostrel/report/report_celve.php?u=demo",
      "ostrel/report/report_buju.php?u=demo", "?u=demo", "ostrel/news/list.php?c=1&u=demo", "ostrel/news/list.php?c=16",
      "ostrel/help/manual.php", "ostrel/help/contact.php", "ostrel/help/chat.php", "ostrel/product.php",
      "ostrel/contest/index.php", "ostrel/contest/rules.php", "ostrel/contest/prizes.php", "ostrel/contest/latest.php",
      "ostrel/contest/winners.php", "ostrel/contest/community.php", "user/index.php", "user/chat.php",
      "ostrel/live/tech_tip.php?id=100"};
  std::vector<std::string> all(std::begin(paths), std::end(paths));
  for (const char* days : {"5", "10", "20", "30"}) {
    all.push_back(std::string("ostrel/cashflow/cashflow_in_out_") + days + "days.5.php?" + stock);
  }
  // The first stock of the market by its StockId.
  const std::string id = std::to_string(0x600000);
  all.push_back("ostrel/cashflow/cashflow_tbl_20days.php?id=" + id);
  all.push_back("ostrel/kp/index.php?u=demo&id=" + id);
  // Every page must answer 200 with UTF-8 HTML, carry an <h1>, and contain no "<script" anywhere
  // in its body.
  for (const std::string& path : all) {
    const WebReply reply = get(path);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.contentType, "text/html; charset=utf-8") << path;
    EXPECT_NE(reply.body.find("<h1>"), std::string::npos) << path;
    EXPECT_EQ(reply.body.find("<script"), std::string::npos) << path;
  }
  // The 20-day table is fetched again to check that it shows its own heading and the net-inflow
  // column, not just any page.
  const WebReply flow = get("ostrel/cashflow/cashflow_tbl_20days.php?id=" + id);
  EXPECT_NE(flow.body.find("20日资金流入分析"), std::string::npos);
  EXPECT_NE(flow.body.find("净流入"), std::string::npos);
  // The indicator tip describes the formula of that id in the served formula set.
  const WebReply tip = get("ostrel/live/tech_tip.php?id=100");
  // The tip page must carry the formula's heading, its description paragraph and a table cell
  // naming its M4 parameter, all taken from the served formula set.
  for (const char* text : {"<h1>MA 均线</h1>", "<p>收盘价的四条简单移动平均线。</p>", "<td>M4</td>"})
    EXPECT_NE(tip.body.find(text), std::string::npos) << text << "\n" << tip.body;
}

// An operator's news file may hold any link; the pages write only web links.
TEST_F(NewsPagesTest, NewsPagesLinkOnlyWebAddresses) {
  // The link list mixes a local path, an https address and five entries with other schemes, one of
  // which has mixed case and a leading space.
  ASSERT_TRUE(writeRollNews(dir_,
                            {{"本站", "/ostrel/news/message.php?id=1"},
                             {"他站", "https://example.org/a"},
                             {"脚本", "javascript:alert(1)"},
                             {"伪装", " JavaScript://%0aalert(1)"},
                             {"文件", "file:///etc/passwd"},
                             {"源码", "view-source:http://example.org/"},
                             {"数据", "data:text/html,x"}},
                            nullptr));
  const std::string page = get("ostrel/news/list.php?c=1").body;
  // Only the local path and the https address become anchors; their hrefs and titles appear
  // unchanged.
  EXPECT_NE(page.find("<a href=\"/ostrel/news/message.php?id=1\">本站</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("<a href=\"https://example.org/a\">他站</a>"), std::string::npos) << page;
  // Each rejected entry still shows its title, as a plain paragraph without a link.
  for (const char* text : {"脚本", "伪装", "文件", "源码", "数据"}) {
    EXPECT_NE(page.find(std::string("<p>") + text + "</p>"), std::string::npos) << text;
  }
  // The search runs over the whole body, so none of these scheme strings may appear anywhere: not
  // in an attribute and not in the page's own markup.
  for (const char* scheme : {"javascript", "JavaScript", "file:", "view-source", "data:"}) {
    EXPECT_EQ(page.find(scheme), std::string::npos) << scheme;
  }
}

TEST_F(NewsPagesTest, UnknownStocksAndCategoriesGiveANotFoundPageThatNeverEchoesTheQuery) {
  // The inputs cover a stock code made of markup, an unknown market 7, a missing market, a
  // non-numeric id and an unknown id 999, an empty id beside a markup user, category 17 (16 is
  // served above) and a non-numeric category, an unknown message id, and tip ids 0 and "<b>".
  for (const char* path : {"ostrel/cashflow/cashflow_in_out_5days.5.php?m=0&c=<script>x",
                           "ostrel/cashflow/cashflow_in_out_5days.5.php?m=7&c=600000",
                           "ostrel/cashflow/cashflow_in_out_5days.5.php?c=600000",
                           "ostrel/cashflow/cashflow_tbl_20days.php?id=12<b>", "ostrel/cashflow/cashflow_tbl_20days.php?id=999",
                           "ostrel/kp/index.php?u=<i>&id=", "ostrel/news/list.php?c=17", "ostrel/news/list.php?c=<x>",
                           "ostrel/news/message.php?id=123456&u=<u>", "ostrel/live/tech_tip.php?id=0",
                           "ostrel/live/tech_tip.php?id=<b>"}) {
    const WebReply reply = get(path);
    // Every case gets the 404 status and the not-found text, rather than an empty reply.
    EXPECT_EQ(reply.status, 404) << path;
    EXPECT_NE(reply.body.find("没有找到"), std::string::npos) << path;
    // Because get passes query values unescaped, any of these tags in the body could only come
    // from the page echoing the query.
    EXPECT_EQ(reply.body.find("<script>x"), std::string::npos) << path;
    EXPECT_EQ(reply.body.find("<b>"), std::string::npos) << path;
    EXPECT_EQ(reply.body.find("<i>"), std::string::npos) << path;
    EXPECT_EQ(reply.body.find("<u>"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace ostrel
