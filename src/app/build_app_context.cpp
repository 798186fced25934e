#include "app/build_app_context.h"

#include <algorithm>

#include "app/content_url.h"
#include "app/default_icon.h"
#include "base/icu/icu_api.h"

namespace qovin {
namespace {

WindowEntry mainWindowEntry() {
  WindowEntry entry;
  entry.label = "main";
  entry.contentPath = {ContentLocation::Kind::RelativePath, "index.html"};
  entry.title = kProductName;
  entry.width = 1440;
  entry.height = 900;
  // Every other field keeps the default of its declaration: no position or
  // size limits, resizable, decorated, visible, focused, file drop on.
  return entry;
}

Result<Url> parseContentUrl(std::string_view text) {
  auto url = Url::parse(text);
  if (!url) return Error("the content URL `" + std::string(text) + "` is not an absolute URL");
  return std::move(*url);
}

}  // namespace

Result<AppContext> buildAppContext() { return buildAppContext(contentBaseUrl()); }

Result<AppContext> buildAppContext(std::string_view contentUrl) {
  auto config = std::make_shared<AppConfig>();
  // 1. package
  config->package.displayName = kProductName;
  config->package.versionText = kProductVersion;
  // 2. windows
  config->windows.push_back(mainWindowEntry());
  // 3. bundle
  config->bundle.identifier = kAppIdentifier;
  config->bundle.runtimeInstall.mode = RuntimeInstallMode::DownloadBootstrapperSilently;
  config->bundle.iconFiles = {"icons/favicon.ico"};
  // 4. Every other group keeps its declared value: absent, empty or off.
  // 5. The base URL, parsed for both the development and the product build.
  auto devUrl = parseContentUrl(contentUrl);
  if (!devUrl.ok()) return devUrl.error();
  auto productUrl = parseContentUrl(contentUrl);
  if (!productUrl.ok()) return productUrl.error();
  config->build.devContentUrl = std::move(devUrl).value();
  config->build.contentUrl = std::move(productUrl).value();

  AppContext context;
  // 6.
  context.config = std::move(config);
  context.contentSet = std::make_shared<const ContentSet>();
  // 7.
  RgbaImage icon;
  icon.pixels = std::span<const std::uint8_t>(kDefaultIconRgba, kDefaultIconBytes);
  icon.width = kDefaultIconWidth;
  icon.height = kDefaultIconHeight;
  context.defaultWindowIcon = std::move(icon);
  // 8.
  auto version = SemVer::parse(kProductVersion);
  if (!version.ok()) return version.error().context("invalid package version");
  context.package = PackageRecord{kProductName, std::move(version).value(), "you", kPackageDescription};
  // 9.
  // ICU is loaded here, so that no page's call is ever the first to need
  // it; the link pattern is compiled when the first link is checked.
  auto icu = loadIcu();
  if (!icu.ok()) return icu.error();
  context.shellScope.openPattern = Regex::deferred(kLinkOpenPattern);
  return context;
}

}  // namespace qovin
