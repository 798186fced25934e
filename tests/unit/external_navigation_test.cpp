// A page navigating to an address the engine does not load itself: only mail
// and phone addresses inside the shell-open scope reach the desktop.
#include <gtest/gtest.h>

#include "fake/app_fixture.h"

namespace qovin::fake {
namespace {

class ExternalNavigationTest : public AppFixture {};

TEST_F(ExternalNavigationTest, OnlyMailAndPhoneInsideTheScopeAreOpened) {
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"mailto:someone@example.com", true},
      {"MAILTO:someone@example.com", false},  // the scope is case-sensitive (WebKit lower-cases schemes)
      {"tel:5550100", true},
      {"tel:+15550100", false},  // the scope wants a word character after "tel:"
      {"mailto:", false},
      {"ftp://example.com/file", false},
      {"javascript:alert(1)", false},
      {"https://example.com/", false},  // the engine's own: never handed out this way
      {"file:///etc/passwd", false},
      {"not a url at all", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const std::size_t before = platform_.openedLinks().size();
    app_->onExternalNavigation("main", c.url, kBase);
    platform_.settle();
    const auto opened = platform_.openedLinks();
    ASSERT_EQ(opened.size(), before + (c.opened ? 1 : 0)) << c.url;
    if (c.opened) {
      EXPECT_FALSE(opened.back().program.has_value()) << c.url;  // the default handler
    }
  }
}

TEST_F(ExternalNavigationTest, TheLinkIsHandedOverAsTheScopeSawIt) {
  app_->onExternalNavigation("main", "mailto:a@example.com?subject=\"hi\"", kBase);
  platform_.settle();
  const auto opened = platform_.openedLinks();
  ASSERT_EQ(opened.size(), 1u);
  // Opened with the same quoting as a page's Shell open.
  EXPECT_EQ(opened[0].link, "mailto:a@example.com?subject=%22hi%22");
}

TEST_F(ExternalNavigationTest, OnlyALocalPageMaySendTheUserToTheDesktop) {
  for (const char* document : {"https://evil.example/", "https://app.example:8443/", "about:blank", ""}) {
    app_->onExternalNavigation("main", "mailto:someone@example.com", document);
  }
  app_->onExternalNavigation("main", "tel:5550100", "https://app.example/deep/page?x=1");
  platform_.settle();
  const auto opened = platform_.openedLinks();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].link, "tel:5550100");
}

}  // namespace
}  // namespace qovin::fake
