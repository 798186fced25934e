#pragma once

// The compiled-in configuration record. Every field of the product's
// configuration is here, including those nothing reads at run time: they
// document what the product is built with. Values are set by buildAppContext.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/url.h"

namespace qovin {

enum class Theme { Light, Dark };

// An absolute URL, or a path relative to the content base.
struct ContentLocation {
  enum class Kind { AbsoluteUrl, RelativePath };
  Kind kind = Kind::RelativePath;
  std::string text;  // the URL's href, or the relative path
};

struct WindowEntry {
  std::string label;
  ContentLocation contentPath;
  std::string title;
  double width = 0;
  double height = 0;
  std::optional<double> x, y;                  // applied only when both are present
  std::optional<double> minWidth, minHeight;   // applied only when both are present
  std::optional<double> maxWidth, maxHeight;   // applied only when both are present
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool focused = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool alwaysOnTop = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<Theme> theme;
  bool fileDrop = true;
  std::optional<std::string> userAgent;
  std::optional<std::string> browserArgs;
  // Settings only another desktop platform uses; kept at their off values.
  std::optional<std::string> titleBarStyle;
  bool hiddenTitle = false;
  std::optional<std::string> tabbingIdentifier;
  bool acceptFirstMouse = false;
};

struct PackageGroup {
  std::optional<std::string> displayName;
  std::optional<std::string> versionText;
};

enum class RuntimeInstallMode { DownloadBootstrapperSilently, EmbedBootstrapper, OfflineInstaller, FixedCopy };

struct RuntimeInstall {
  RuntimeInstallMode mode = RuntimeInstallMode::DownloadBootstrapperSilently;
  std::string fixedCopyFolder;  // relative to the executable; FixedCopy only
};

struct BundleGroup {
  std::string identifier;
  RuntimeInstall runtimeInstall;
  std::vector<std::string> iconFiles;
  // Packaging-tool settings; nothing in the program reads them.
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  std::optional<std::string> category;
  std::optional<std::string> shortDescription;
  std::optional<std::string> longDescription;
  std::vector<std::string> resources;
  std::vector<std::string> externalBin;
  std::vector<std::string> targets;
};

struct ShellCommandRule {
  std::string name;
  std::string command;
  std::vector<std::string> argumentRules;
};

// The run-time copy of the allow list carries only its scopes; the switches
// that decide which built-in operations exist are fixed at build time.
struct AllowlistGroup {
  std::vector<std::string> fsScope;
  std::vector<std::string> assetScope;
  std::vector<std::string> httpScope;
  std::vector<ShellCommandRule> shellCommands;
};

struct RemoteAccessRule {
  std::optional<std::string> scheme;
  std::string domain;
  std::vector<std::string> windows;  // window labels
  std::vector<std::string> plugins;
  bool enableBuiltInOperations = false;
};

// Either one policy text or directive name -> sources.
using CspPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

struct SecurityGroup {
  std::optional<CspPolicy> csp;
  std::optional<CspPolicy> devCsp;
  bool freezePrototype = false;
  std::variant<bool, std::vector<std::string>> cspRewrite = false;
  std::vector<RemoteAccessRule> remoteAccess;
  bool httpScheme = false;
};

// Content compiled into the program and served by the host itself, instead of
// a remote application.
struct BundledContent {};
using ContentSource = std::variant<Url, BundledContent>;

struct BuildGroup {
  ContentSource contentUrl;
  ContentSource devContentUrl;
  bool injectGlobalApi = false;
  // Build-tool settings; nothing in the program reads them.
  std::optional<std::string> beforeDevCommand;
  std::optional<std::string> beforeBuildCommand;
  std::optional<std::string> beforeBundleCommand;
  std::optional<std::string> runner;
  std::vector<std::string> features;
};

enum class BridgePattern { Brownfield };

// Groups that are inactive in this product.
struct InactiveGroups {
  bool updaterActive = false;
  std::vector<std::string> updaterEndpoints;
  std::string updaterPublicKey;
  bool hasTrayIcon = false;
  bool hasCliDefinition = false;
  std::map<std::string, std::string> pluginSettings;
  std::optional<std::string> schema;
  bool macOsPrivateApi = false;
  BridgePattern pattern = BridgePattern::Brownfield;
};

struct AppConfig {
  PackageGroup package;
  std::vector<WindowEntry> windows;
  BundleGroup bundle;
  AllowlistGroup allowlist;
  SecurityGroup security;
  BuildGroup build;
  InactiveGroups inactive;
};

}  // namespace qovin
