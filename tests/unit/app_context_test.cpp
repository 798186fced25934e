/*
 * Builds the application context and checks the product configuration it holds: package, bundle,
 * the one window, the content address, the icon, the scope for opening links and the empty content
 * set. Each test builds its own context and asserts whether that succeeded before it reads the
 * result or the error. The last test passes a content URL of its own to reach the failure path.
 */
#include <gtest/gtest.h>

#include "app/build_app_context.h"
#include "app/content_url.h"

namespace qovin {
namespace {

TEST(AppContext, HoldsTheProductsConfiguration) {
  auto context = buildAppContext();
  ASSERT_TRUE(context.ok()) << context.error().describe();
  const AppConfig& config = *context->config;

  EXPECT_EQ(config.package.displayName, "QOVIN智能助手");
  // Five ASCII letters and four characters of three UTF-8 bytes each make 5 + 4 * 3 = 17, so this
  // fails if the compiler reads or stores the literal in another encoding.
  EXPECT_EQ(std::string("QOVIN智能助手").size(), 17u);
  EXPECT_EQ(config.package.versionText, "0.0.8");
  EXPECT_EQ(config.bundle.identifier, "com.ai-qovin.dev");
  EXPECT_EQ(config.bundle.runtimeInstall.mode, RuntimeInstallMode::DownloadBootstrapperSilently);
  EXPECT_EQ(config.bundle.iconFiles, std::vector<std::string>{"icons/favicon.ico"});
  EXPECT_TRUE(config.security.remoteAccess.empty());
  EXPECT_FALSE(config.security.freezePrototype);
  EXPECT_FALSE(config.security.httpScheme);
  EXPECT_FALSE(config.build.injectGlobalApi);

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowEntry& main = config.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "QOVIN智能助手");
  EXPECT_EQ(main.contentPath.kind, ContentLocation::Kind::RelativePath);
  EXPECT_EQ(main.contentPath.text, "index.html");
  EXPECT_EQ(main.width, 1440.0);
  EXPECT_EQ(main.height, 900.0);
  EXPECT_FALSE(main.x || main.y || main.minWidth || main.minHeight || main.maxWidth || main.maxHeight);
  EXPECT_TRUE(main.resizable && main.maximizable && main.minimizable && main.closable && main.focused &&
              main.visible && main.decorated && main.fileDrop);
  EXPECT_FALSE(main.center || main.fullscreen || main.transparent || main.maximized || main.alwaysOnTop ||
               main.contentProtected || main.skipTaskbar);
  EXPECT_FALSE(main.theme || main.userAgent || main.browserArgs);

  // std::get throws when the variant holds another alternative, so this also proves that the pages
  // come from a URL and not from bundled content.
  const Url& content = std::get<Url>(config.build.contentUrl);
  EXPECT_EQ(content.href(), contentBaseUrl());
  EXPECT_EQ(content.scheme(), "https");
  EXPECT_EQ(content.pathname(), "/");
  EXPECT_EQ(std::get<Url>(config.build.devContentUrl), content);
}

TEST(AppContext, PackageIconScopeAndContentSet) {
  auto context = buildAppContext();
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context->package.name, "QOVIN智能助手");
  EXPECT_EQ(context->package.version.toString(), "0.0.8");
  EXPECT_EQ(context->package.authors, "you");
  EXPECT_FALSE(context->package.description.empty());

  ASSERT_TRUE(context->defaultWindowIcon);
  EXPECT_EQ(context->defaultWindowIcon->width, 256u);
  EXPECT_EQ(context->defaultWindowIcon->height, 256u);
  // Four bytes a pixel: 256 * 256 * 4 = 262144. Alpha is the fourth byte, hence the offset 3
  // below.
  EXPECT_EQ(context->defaultWindowIcon->pixels.size(), 262144u);
  // The artwork has transparent corners and an opaque centre.
  EXPECT_EQ(context->defaultWindowIcon->pixels[3], 0);
  // Row 128, column 128: (128 * 256 + 128) * 4 + 3 = 131587.
  EXPECT_EQ(context->defaultWindowIcon->pixels[(128 * 256 + 128) * 4 + 3], 255);

  ASSERT_TRUE(context->shellScope.openPattern);
  EXPECT_EQ(context->shellScope.openPattern->source(), R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  EXPECT_EQ(context->shellScope.openPattern->source().size(), 42u);
  EXPECT_TRUE(context->shellScope.namedCommands.empty());

  EXPECT_TRUE(context->contentSet->files.empty());
  EXPECT_TRUE(context->contentSet->globalHashes.empty());
  EXPECT_TRUE(context->contentSet->pageHashes.empty());
  EXPECT_EQ(context->pattern, BridgePattern::Brownfield);
  EXPECT_FALSE(context->otherPlatformIcon || context->trayIcon);
}

TEST(AppContext, MalformedContentUrlIsAStartUpError) {
  auto context = buildAppContext("not a url");
  ASSERT_FALSE(context.ok());
  EXPECT_EQ(context.error().message, "the content URL `not a url` is not an absolute URL");
}

}  // namespace
}  // namespace qovin
