#include "window/win32/webview2/runtime_discovery.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qovin::webview2 {
namespace {

constexpr const char* kPolicyKey = "Software\\Policies\\Microsoft\\Edge\\WebView2\\";

struct ChannelFacts {
  Channel channel;
  const char* clientGuid;  // EdgeUpdate client id
  const char* folderName;  // folder under ...\Microsoft\ holding Application\<version>
};

// The client ids are documented (the runtime's by the WebView2 distribution
// page, the preview channels' by the Edge Update policies). Reading the
// preview channels' `pv` the same way, and the folder names, follow the
// documented per-user Canary location ("...\Microsoft\Edge SxS\Application\<version>")
// and the runtime's per-machine folder ("...\Microsoft\EdgeWebView\Application\<version>");
// no registry value for the folder is documented.
constexpr std::array<ChannelFacts, 4> kChannels{{
    {Channel::Stable, "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", "EdgeWebView"},
    {Channel::Beta, "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", "Edge Beta"},
    {Channel::Dev, "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", "Edge Dev"},
    {Channel::Canary, "{65C35B14-6C1D-4122-AC46-7148CC9D6497}", "Edge SxS"},
}};

// Inside a runtime's version folder, for an x64 process.
constexpr const char* kRuntimeDll = "EBWebView\\x64\\EmbeddedBrowserWebView.dll";

const ChannelFacts& factsFor(Channel channel) {
  return *std::find_if(kChannels.begin(), kChannels.end(),
                       [channel](const ChannelFacts& facts) { return facts.channel == channel; });
}

std::string joinPath(std::string folder, const std::string& relative) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + relative;
}

std::string toLowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string againstExecutable(const DiscoverySystem& system, const std::string& path) {
  return isAbsoluteWindowsPath(path) ? path : joinPath(system.executableFolder(), path);
}

// One policy value: HKLM before HKCU, and under each the value named after
// the app's model id, else its file name, else "*" where that is allowed.
std::optional<std::string> policyValue(const DiscoverySystem& system, const std::string& name, bool wildcardAllowed) {
  std::vector<std::string> appIds;
  if (auto aumid = system.appUserModelId()) appIds.push_back(*aumid);
  appIds.push_back(system.executableFileName());
  if (wildcardAllowed) appIds.emplace_back("*");
  for (const RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
    for (const auto& appId : appIds) {
      auto value = system.registryString(root, kPolicyKey + name, appId);
      if (value && !value->empty()) return value;
    }
  }
  return std::nullopt;
}

// An environment variable for a setting beats its policy.
std::optional<std::string> overrideValue(const DiscoverySystem& system, const std::string& variable,
                                         const std::string& policy, bool wildcardAllowed) {
  if (auto value = system.environmentVariable(variable)) return value;
  return policyValue(system, policy, wildcardAllowed);
}

std::optional<std::string> installedVersion(const DiscoverySystem& system, RegistryRoot root, const char* guid) {
  // The runtime's per-machine key lives in the 32-bit view on 64-bit Windows.
  const std::string subkey = root == RegistryRoot::LocalMachine
                                 ? std::string("SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\") + guid
                                 : std::string("Software\\Microsoft\\EdgeUpdate\\Clients\\") + guid;
  auto pv = system.registryString(root, subkey, "pv");
  if (pv && isInstalledVersion(*pv)) return pv;
  return std::nullopt;
}

}  // namespace

bool isAbsoluteWindowsPath(const std::string& path) {
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 && path[1] == ':' &&
      (path[2] == '\\' || path[2] == '/')) {
    return true;
  }
  return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

bool isInstalledVersion(const std::string& pv) {
  if (pv.empty()) return false;
  bool anyNonZero = false;
  bool partHasDigit = false;
  for (const char c : pv) {
    if (c == '.') {
      if (!partHasDigit) return false;
      partHasDigit = false;
    } else if (c >= '0' && c <= '9') {
      partHasDigit = true;
      if (c != '0') anyNonZero = true;
    } else {
      return false;
    }
  }
  return partHasDigit && anyNonZero;
}

LoaderSettings resolveLoaderSettings(const DiscoverySystem& system, const std::optional<std::string>& userDataFolder) {
  LoaderSettings settings;
  if (auto folder = overrideValue(system, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "BrowserExecutableFolder", true)) {
    settings.browserExecutableFolder = againstExecutable(system, *folder);
  }
  // A user data folder policy may not use the "*" entry.
  auto dataFolder = overrideValue(system, "WEBVIEW2_USER_DATA_FOLDER", "UserDataFolder", false);
  if (!dataFolder && userDataFolder && !userDataFolder->empty()) dataFolder = userDataFolder;
  settings.userDataFolder = dataFolder ? againstExecutable(system, *dataFolder)
                                       : joinPath(system.executableFolder(), system.executableFileName() + ".WebView2");
  // Variables before policies; the current name before the older one.
  auto searchKind = system.environmentVariable("WEBVIEW2_CHANNEL_SEARCH_KIND");
  if (!searchKind) searchKind = system.environmentVariable("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
  if (!searchKind) searchKind = policyValue(system, "ChannelSearchKind", true);
  if (!searchKind) searchKind = policyValue(system, "ReleaseChannelPreference", true);
  settings.leastStableFirst = searchKind && *searchKind == "1";
  if (auto channels = overrideValue(system, "WEBVIEW2_RELEASE_CHANNELS", "ReleaseChannels", true)) {
    settings.releaseChannels = parseReleaseChannels(*channels);
  }
  settings.additionalBrowserArguments =
      overrideValue(system, "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "AdditionalBrowserArguments", true);
  return settings;
}

std::vector<Channel> parseReleaseChannels(const std::string& list) {
  std::vector<Channel> channels;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    entry.erase(0, entry.find_first_not_of(" \t"));
    entry.erase(entry.find_last_not_of(" \t") + 1);
    Channel channel = Channel::Stable;
    if (entry.size() == 1 && entry[0] >= '0' && entry[0] <= '3') channel = static_cast<Channel>(entry[0] - '0');
    if (std::find(channels.begin(), channels.end(), channel) == channels.end()) channels.push_back(channel);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return channels;
}

std::string appendBrowserArguments(const std::string& given, const std::optional<std::string>& additional) {
  if (!additional || additional->empty()) return given;
  return given.empty() ? *additional : given + " " + *additional;
}

std::string runtimeNotFoundText(const std::vector<std::string>& pathsTried) {
  std::string text = kRuntimeNotFoundDebugText;
  if (pathsTried.empty()) return text + " No runtime is registered.";
  text += " Not found at:";
  for (std::size_t i = 0; i < pathsTried.size(); ++i) text += (i == 0 ? " " : "; ") + pathsTried[i];
  return text;
}

std::vector<Channel> channelSearchOrder(bool leastStableFirst) {
  std::vector<Channel> order{Channel::Stable, Channel::Beta, Channel::Dev, Channel::Canary};
  if (leastStableFirst) std::reverse(order.begin(), order.end());
  return order;
}

Discovery findRuntime(const DiscoverySystem& system, const LoaderSettings& settings) {
  Discovery result;
  if (settings.browserExecutableFolder) {
    const std::string folder = *settings.browserExecutableFolder;
    const std::string normalized = toLowerAscii(joinPath(folder, ""));
    std::string backslashed = normalized;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // The Edge browser's own folder is refused, never searched past.
    if (backslashed.find("\\edge\\application\\") != std::string::npos) {
      result.failure = DiscoveryFailure::UnsupportedBrowserFolder;
      return result;
    }
    const std::string dll = joinPath(folder, kRuntimeDll);
    // The folder may hold a fixed copy or an installed version: "unknown".
    if (system.fileExists(dll)) {
      result.runtime = RuntimeChoice{dll, -1, ""};
    } else {
      result.pathsTried.push_back(dll);
    }
    return result;
  }
  // Channel by channel, each first per machine and then per user: a
  // preference for the least stable channel must find the per-user Canary
  // before an installed runtime.
  for (const Channel channel : channelSearchOrder(settings.leastStableFirst)) {
    const auto& allowed = settings.releaseChannels;
    if (std::find(allowed.begin(), allowed.end(), channel) == allowed.end()) continue;
    const ChannelFacts& facts = factsFor(channel);
    const std::pair<RegistryRoot, KnownFolder> scopes[] = {
        {RegistryRoot::LocalMachine, KnownFolder::ProgramFilesX86},
        {RegistryRoot::CurrentUser, KnownFolder::LocalAppData},
    };
    for (const auto& [root, base] : scopes) {
      auto version = installedVersion(system, root, facts.clientGuid);
      if (!version) continue;
      auto baseFolder = system.knownFolder(base);
      if (!baseFolder) continue;
      const std::string folder =
          joinPath(joinPath(joinPath(*baseFolder, "Microsoft"), facts.folderName), "Application\\" + *version);
      const std::string dll = joinPath(folder, kRuntimeDll);
      if (system.fileExists(dll)) {
        result.runtime = RuntimeChoice{dll, 0, *version};
        return result;
      }
      // The folder is our inference from the documented examples; say
      // where we looked when the version is registered but the DLL is not there.
      result.pathsTried.push_back(dll);
    }
  }
  return result;
}

}  // namespace qovin::webview2
