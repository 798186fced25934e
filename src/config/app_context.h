#pragma once

// The immutable start-up context: what every layer may read of the product
// once start-up has built it (app/build_app_context.h builds it).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/regex.h"
#include "base/rgba_image.h"
#include "base/semver.h"
#include "config/app_config.h"
#include "config/product_text.h"

namespace qovin {

struct PackageRecord {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
};

struct ShellScope {
  std::optional<Regex> openPattern;
  std::map<std::string, ShellCommandRule> namedCommands;
};

// Content compiled into the program. Empty: all content is remote.
struct ContentSet {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> globalHashes;
  std::map<std::string, std::vector<std::string>> pageHashes;
};

struct AppContext {
  std::shared_ptr<const AppConfig> config;
  PackageRecord package;
  std::optional<RgbaImage> defaultWindowIcon;
  std::shared_ptr<const ContentSet> contentSet;
  BridgePattern pattern = BridgePattern::Brownfield;
  ShellScope shellScope;
  std::optional<std::vector<std::uint8_t>> otherPlatformIcon;
  std::optional<RgbaImage> trayIcon;
};

// The product's constants.
inline constexpr const char* kProductName = QOVIN_PRODUCT_NAME;
inline constexpr const char* kProductVersion = QOVIN_PRODUCT_VERSION;
inline constexpr const char* kAppIdentifier = "com.ai-qovin.dev";
inline constexpr const char* kPackageDescription = QOVIN_PACKAGE_DESCRIPTION;
inline constexpr const char* kLinkOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

}  // namespace qovin
