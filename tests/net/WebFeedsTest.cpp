// The news text, the message pop-up reply with its last-shown rule and the status-bar
// summary as the client reads them.
#include <gtest/gtest.h>

#include <cstring>

#include "net/IndexStatus.h"
#include "net/MessagePop.h"
#include "net/NewsFeed.h"
#include "net/RawHttpServer.h"
#include "platform/LittleEndian.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

using testing::RawHttpServer;

// The Content-Length is the body's byte count, so the client reads exactly the body and nothing
// after it.
std::string httpOk(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(NewsFeedTest, SplitsItemsAtCrLfAndTitleFromLinkAtTheFirstTab) {
  // Only CRLF ends an item. The segment that has a link but an empty title gives no item, so
  // items[2] is the 丙 line. The last two checks show that empty segments give nothing either.
  const auto items = parseNewsText("甲\thttp://a/1\r\n乙\r\n\thttp://no-title\r\n丙\thttp://c/?x=1\ty\r\nbare\nline");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].title, "甲");
  EXPECT_EQ(items[0].link, "http://a/1");
  EXPECT_EQ(items[1].title, "乙");
  EXPECT_EQ(items[1].link, "");             // a missing link is empty
  EXPECT_EQ(items[2].link, "http://c/?x=1\ty");  // only the first tab separates
  EXPECT_EQ(items[3].title, "bare\nline");  // a lone line feed does not end an item
  EXPECT_TRUE(parseNewsText("").empty());
  EXPECT_TRUE(parseNewsText("\r\n\r\n").empty());
}

// Two msg elements sit inside msgs, and the first has escaped entities in its title; only the
// first element is read.
constexpr const char* kMessage =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><msgs><msg id=\"7\" typeid=\"2\" pubdate=\"1700000000\">"
    "<title>A &amp; B &lt;新&gt;</title><url>http://h/m.php</url><desc>说明</desc></msg>"
    "<msg id=\"9\" typeid=\"1\" pubdate=\"1\"><title>second</title></msg></msgs>";

TEST(MessagePopTest, ReadsTheFirstMsgElementWithItsAttributesAndTexts) {
  const auto message = parseMessagePop(kMessage);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->id, 7);
  EXPECT_EQ(message->typeId, 2);
  EXPECT_EQ(message->pubDate, 1700000000);
  EXPECT_EQ(message->title, "A & B <新>");
  EXPECT_EQ(message->url, "http://h/m.php");
  EXPECT_EQ(message->description, "说明");
  // A msg element at the root is found too; a missing child gives an empty text.
  const auto bare = parseMessagePop("<msg id=\"1\" typeid=\"0\" pubdate=\"0\"/>");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->title, "");
}

TEST(MessagePopTest, AMalformedReplyGivesNothing) {
  // These are rejected in turn: empty input, non-XML, an unclosed element, msgs with no msg, a
  // missing id, a non-numeric id or date, and an eleven-digit id.
  for (const char* xml : {"", "not xml", "<msgs><msg id=\"3\" typeid=\"1\" pubdate=\"5\">", "<msgs></msgs>",
                          "<msg typeid=\"1\" pubdate=\"5\"/>", "<msg id=\"x3\" typeid=\"1\" pubdate=\"5\"/>",
                          "<msg id=\"3\" typeid=\"1\" pubdate=\"5s\"/>", "<msg id=\"99999999999\" typeid=\"1\" pubdate=\"5\"/>"}) {
    EXPECT_FALSE(parseMessagePop(xml)) << xml;
  }
}

// accept() takes a message only when its id is above the last one shown. The link adds the id and
// the user name, percent-encoded as UTF-8 bytes, so the space in "张 三" becomes %20.
TEST(MessagePopTest, OnlyAnIdAboveTheLastShownOneIsNewAndGetsItsLink) {
  MessageTracker tracker;
  PopMessage message;
  message.url = "http://h/m.php";
  message.id = 3;
  const auto first = tracker.accept(message, "张 三");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->link, "http://h/m.php?id=3&u=%E5%BC%A0%20%E4%B8%89");
  EXPECT_EQ(tracker.lastLink(), first->link);
  EXPECT_FALSE(tracker.accept(message, "u"));  // the same id again
  message.id = 2;
  EXPECT_FALSE(tracker.accept(message, "u"));  // an older one
  message.id = 4;
  EXPECT_TRUE(tracker.accept(message, "u"));   // two new ones in a row both show
  message.id = 5;
  EXPECT_TRUE(tracker.accept(message, "u"));
  EXPECT_EQ(tracker.lastShownId(), 5);
}

// The request path shows the user name escaped, with & as %26, and an empty p parameter. A 500
// reply gives no message.
TEST(MessagePopTest, FetchesFromTheUsersAddressAndAFailedFetchChangesNothing) {
  RawHttpServer server(testing::answer(httpOk(kMessage)));
  HttpClient client;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  const auto message = fetchMessage(client, base, "a&b");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->id, 7);
  EXPECT_EQ(testing::requestPath(server.requests().at(0)), "/ostrel/live/msg_pop.php?v=1&u=a%26b&p=");

  RawHttpServer broken(testing::answer("HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n"));
  EXPECT_FALSE(fetchMessage(client, "http://127.0.0.1:" + std::to_string(broken.port()) + "/", "u"));
}

// The three counts are at offsets 8, 12 and 16. Each record starts at 20 + i*170 and holds a GBK
// name at +30 and floats at +62, +78 and +86, which the test below reads back as previousClose,
// current and amount.
std::vector<std::uint8_t> statusReply() {
  std::vector<std::uint8_t> bytes(kIndexStatusSize, 0);
  writeLE<std::int32_t>(bytes, 8, 812);
  writeLE<std::int32_t>(bytes, 12, 300);
  writeLE<std::int32_t>(bytes, 16, 41);
  const std::string name = utf8ToGbk("上证指数");
  for (std::size_t i = 0; i < kIndexStatusRecords; ++i) {
    const std::size_t at = 20 + i * 170;
    std::memcpy(bytes.data() + at + 30, name.data(), name.size());
    writeLE<float>(bytes, at + 62, 3000.0f + i);
    writeLE<float>(bytes, at + 78, 3030.5f);
    writeLE<float>(bytes, at + 86, 1.5e10f);
  }
  return bytes;
}

TEST(IndexStatusTest, ReadsOnlyAReplyOfExactly700Bytes) {
  auto bytes = statusReply();
  const auto status = decodeIndexStatus(bytes);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->rising, 812);
  EXPECT_EQ(status->falling, 300);
  EXPECT_EQ(status->unchanged, 41);
  EXPECT_EQ(gbkToUtf8(status->indexes[0].name), "上证指数");
  // Record 3's previous close was written as 3000 + 3, so it reads back as 3003.
  EXPECT_FLOAT_EQ(status->indexes[3].previousClose, 3003.0f);
  EXPECT_FLOAT_EQ(status->indexes[3].current, 3030.5f);
  EXPECT_FLOAT_EQ(status->indexes[3].amount, 1.5e10f);

  // A name that fills its whole field is cut at the field's end, not read into the next.
  std::memset(bytes.data() + 20 + 30, 'A', 32);
  EXPECT_EQ(decodeIndexStatus(bytes)->indexes[0].name, std::string(32, 'A'));

  // The length must be exact: 701 bytes, 699 bytes and an empty buffer are all rejected.
  bytes.push_back(0);
  EXPECT_FALSE(decodeIndexStatus(bytes));  // 701
  bytes.resize(699);
  EXPECT_FALSE(decodeIndexStatus(bytes));
  EXPECT_FALSE(decodeIndexStatus({}));
}

}  // namespace
}  // namespace ostrel
