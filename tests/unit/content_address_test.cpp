/*
 * Checks how a window's configured path and the content base become the address it loads, which
 * origin belongs to an address, and where the web view's data folder goes. The address and origin
 * tests compare inputs with results and touch no files. The folder tests work inside a temporary
 * folder: dataFolderFor works out the path and ensureFolderExists then creates it.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "config/app_context.h"
#include "fake/temp_folder.h"
#include "window/content_address.h"

namespace qovin {
namespace {

// `base` has to be a valid absolute URL, as the parse result is dereferenced here.
AppConfig configWithBase(const char* base) {
  AppConfig config;
  config.build.contentUrl = *Url::parse(base);
  return config;
}

WindowEntry entryWithPath(ContentLocation::Kind kind, const char* path) {
  WindowEntry entry;
  entry.label = "main";
  entry.contentPath = {kind, path};
  return entry;
}

TEST(ContentAddress, ResolvesAgainstTheContentBase) {
  using Kind = ContentLocation::Kind;
  struct Case {
    const char* base;
    Kind kind;
    const char* path;
    const char* expected;
  };
  // A relative path replaces what follows the last slash of the base path: under /app/, sub/page
  // gives /app/sub/page, while /root starts again at the host. The exact text index.html stands
  // for the base; ./index.html is resolved like other paths and keeps its file name.
  const Case cases[] = {
      // "index.html" is the base itself, exactly as configured.
      {"https://app.example/", Kind::RelativePath, "index.html", "https://app.example/"},
      {"https://app.example/app/", Kind::RelativePath, "index.html", "https://app.example/app/"},
      {"https://app.example/", Kind::RelativePath, "settings.html", "https://app.example/settings.html"},
      {"https://app.example/app/", Kind::RelativePath, "sub/page?q=1", "https://app.example/app/sub/page?q=1"},
      {"https://app.example/app/", Kind::RelativePath, "/root", "https://app.example/root"},
      {"https://app.example/", Kind::RelativePath, "./index.html", "https://app.example/index.html"},
      {"https://app.example/", Kind::AbsoluteUrl, "https://other.example/x", "https://other.example/x"},
  };
  for (const auto& c : cases) {
    auto address = resolveContentAddress(entryWithPath(c.kind, c.path), configWithBase(c.base), false);
    ASSERT_TRUE(address.ok()) << c.path;
    EXPECT_EQ(address->href(), c.expected) << c.path;
  }
}

TEST(ContentAddress, BundledContentIsServedFromTheHostScheme) {
  AppConfig config;
  config.build.contentUrl = BundledContent{};
  auto address = resolveContentAddress(entryWithPath(ContentLocation::Kind::RelativePath, "a/b.html"), config, false);
  ASSERT_TRUE(address.ok());
  EXPECT_EQ(address->href(), "https://host.localhost/a/b.html");
  config.security.httpScheme = true;
  address = resolveContentAddress(entryWithPath(ContentLocation::Kind::RelativePath, "index.html"), config, false);
  EXPECT_EQ(address->href(), "http://host.localhost/");
}

TEST(ContentAddress, RefusesDataAddressesAndLabelsInUse) {
  const auto config = configWithBase("https://app.example/");
  auto data = resolveContentAddress(entryWithPath(ContentLocation::Kind::AbsoluteUrl, "data:text/html,<p>hi"),
                                    config, false);
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error().message, "data URLs are not supported without the `window-data-url` feature.");
  // The last argument says that the label is already in use. The same entry is accepted without
  // it, so nothing else can cause the refusal.
  auto inUse = resolveContentAddress(entryWithPath(ContentLocation::Kind::RelativePath, "index.html"), config, true);
  ASSERT_FALSE(inUse.ok());
  EXPECT_EQ(inUse.error().message, "a window with label `main` already exists");
}

TEST(WindowOrigin, FollowsTheContentAddress) {
  struct Case {
    const char* address;
    bool httpScheme;
    const char* origin;
  };
  // Web addresses keep their scheme, host and port. A custom scheme moves into the host name and
  // its own host is dropped: custom becomes custom.localhost, under http or https as the flag
  // says.
  const Case cases[] = {
      {"https://app.example/x", false, "https://app.example"},
      {"https://app.example:8443/x", false, "https://app.example:8443"},
      {"http://localhost:3000/", false, "http://localhost:3000"},
      {"data:text/plain,x", false, "null"},
      {"host://localhost/index.html", false, "https://host.localhost"},
      {"custom://anything", true, "http://custom.localhost"},
  };
  for (const auto& c : cases) EXPECT_EQ(windowOrigin(*Url::parse(c.address), c.httpScheme), c.origin) << c.address;
}

class DataFolderTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared and root_ is bound from folder_, so
  // folder_ has to stay first.
  fake::TempFolder folder_;
  const std::filesystem::path& root_ = folder_.path();
};

TEST_F(DataFolderTest, IsTheIdentifierInsideLocalAppDataCreatedWithItsParents) {
  const auto localAppData = root_ / "deep" / "AppData" / "Local";
  // The result is nested: the outer part tells whether the identifier was accepted, the inner
  // optional whether there is a folder at all, hence the two stars below.
  auto folder = dataFolderFor(localAppData.string(), kAppIdentifier);
  ASSERT_TRUE(folder.ok());
  ASSERT_TRUE(folder.value().has_value());
  EXPECT_EQ(*folder.value(), (localAppData / "com.ai-qovin.dev").string());
  ASSERT_TRUE(ensureFolderExists(**folder).ok());
  EXPECT_TRUE(std::filesystem::is_directory(**folder));
  // A second start reuses it.
  EXPECT_TRUE(ensureFolderExists(**folder).ok());
}

TEST_F(DataFolderTest, UnknownLocalAppDataLeavesItToTheEngine) {
  auto folder = dataFolderFor(std::nullopt, kAppIdentifier);
  ASSERT_TRUE(folder.ok());
  EXPECT_FALSE(folder.value().has_value());
}

TEST_F(DataFolderTest, IdentifierMustBeOneComponentAndCreationFailuresAreErrors) {
  for (const char* identifier : {"", ".", "..", "a/b", "a\\b", "../x"}) {
    EXPECT_FALSE(dataFolderFor(root_.string(), identifier).ok()) << identifier;
  }
  std::filesystem::create_directories(root_);
  // A plain file now stands where a parent folder is needed, so the creation must fail. The
  // temporary stream closes at the end of this statement.
  std::ofstream(root_ / "file") << "x";
  const Status status = ensureFolderExists((root_ / "file" / "com.ai-qovin.dev").string());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message.rfind("failed to create the web view data folder `", 0), 0u);
  EXPECT_FALSE(status.error().causes.empty());
}

}  // namespace
}  // namespace qovin
