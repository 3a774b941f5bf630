// Links of the service's news and messages: which open in the web-page dialog, which only in
// the system browser, which nowhere.
#include <gtest/gtest.h>

#include "net/ServiceLink.h"

namespace ostrel {
namespace {

// The base the links resolve against; its host alone, not its scheme or port, decides which
// absolute links count as the service's own pages.
constexpr const char* kBase = "http://svc.example:8080/";

TEST(ServiceLinkTest, OnlyTheServicesOwnPagesOpenInTheDialog) {
  // Relative links join the base with surrounding whitespace trimmed; an absolute link is the
  // service's only when its host equals the base host ignoring case, so svc.example.evil is
  // another site, and a scheme-relative link gets http: before it is judged.
  struct Case {
    const char* link;
    LinkTarget target;
    const char* url;
  } cases[] = {
      {"/ostrel/news/1.php", LinkTarget::ServicePage, "http://svc.example:8080/ostrel/news/1.php"},
      {"news.php?id=2", LinkTarget::ServicePage, "http://svc.example:8080/news.php?id=2"},
      {"  /padded.php\t", LinkTarget::ServicePage, "http://svc.example:8080/padded.php"},
      {"http://svc.example:8080/a", LinkTarget::ServicePage, "http://svc.example:8080/a"},
      {"HTTPS://SVC.example/a", LinkTarget::ServicePage, "HTTPS://SVC.example/a"},
      {"//svc.example/cdn", LinkTarget::ServicePage, "http://svc.example/cdn"},
      {"http://other.example/a", LinkTarget::OtherSite, "http://other.example/a"},
      {"https://svc.example.evil/a", LinkTarget::OtherSite, "https://svc.example.evil/a"},
      {"//other.example/x", LinkTarget::OtherSite, "http://other.example/x"},
  };
  for (const Case& c : cases) {
    const ServiceLink link = resolveServiceLink(kBase, c.link);
    EXPECT_EQ(link.target, c.target) << c.link;
    EXPECT_EQ(link.url, c.url) << c.link;
    EXPECT_TRUE(isWebLink(c.link)) << c.link;
  }
}

TEST(ServiceLinkTest, EveryOtherSchemeAndDisguiseIsRefused) {
  // Refused here are any scheme but http and https, whitespace or control characters inside the
  // link, user info in the authority, backslashes, an empty host and a blank link; each gets an
  // empty url and is no web link.
  for (const char* bad : {"javascript:alert(1)", "JavaScript://%0aalert(1)", " javascript:alert(1)",
                          "java\tscript:alert(1)", "java\nscript:alert(1)", "file:///etc/passwd",
                          "FILE://localhost/etc/passwd", "view-source:http://svc.example:8080/",
                          "data:text/html,<script>alert(1)</script>", "vbscript:msgbox", "ftp://svc.example/x",
                          "chrome://settings", "about:blank", "mailto:a@b.c", "http://svc.example@evil.example/",
                          "http://user:pw@svc.example:8080/", "/\\evil.example/x", "http:\\\\evil.example",
                          "http://svc.example/a b", "http://svc.example/\x7f", "http:///nohost", "", "   "}) {
    const ServiceLink link = resolveServiceLink(kBase, bad);
    EXPECT_EQ(link.target, LinkTarget::Refused) << bad;
    EXPECT_EQ(link.url, "") << bad;
    EXPECT_FALSE(isWebLink(bad)) << bad;
  }
  // A base that cannot be parsed refuses even a plain relative path.
  EXPECT_EQ(resolveServiceLink("not a base", "/a").target, LinkTarget::Refused);
}

}  // namespace
}  // namespace ostrel
