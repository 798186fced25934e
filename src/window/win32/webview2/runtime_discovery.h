#pragma once

// Where the installed WebView2 Runtime is, decided the way Microsoft documents
// its loader: environment variables first, then the WebView2 policies in the
// registry, then the function's own parameters; a browser folder override
// beats the channel search; the search walks the channels (runtime, Beta,
// Dev, Canary, or the reverse) and finds each by its documented `pv` value.
//
// Portable on purpose: the rules are plain text handling over a small system
// interface, so they run in the native unit tests against a fake registry.
// All text is UTF-8; paths use Windows separators.

#include <optional>
#include <string>
#include <vector>

namespace qovin::webview2 {

enum class RegistryRoot { LocalMachine, CurrentUser };
enum class KnownFolder { ProgramFilesX86, LocalAppData };

// What discovery reads from the system.
class DiscoverySystem {
 public:
  virtual ~DiscoverySystem() = default;
  // Unset and empty variables both read as nothing.
  [[nodiscard]] virtual std::optional<std::string> environmentVariable(const std::string& name) const = 0;
  // A REG_SZ value; nothing when the key or value is missing or not a string.
  [[nodiscard]] virtual std::optional<std::string> registryString(RegistryRoot root, const std::string& subkey,
                                                                  const std::string& valueName) const = 0;
  [[nodiscard]] virtual bool fileExists(const std::string& path) const = 0;
  [[nodiscard]] virtual std::optional<std::string> knownFolder(KnownFolder folder) const = 0;
  // The running executable's folder (no trailing separator) and file name.
  [[nodiscard]] virtual std::string executableFolder() const = 0;
  [[nodiscard]] virtual std::string executableFileName() const = 0;
  // The process's explicit Application User Model ID, if it set one.
  [[nodiscard]] virtual std::optional<std::string> appUserModelId() const = 0;
};

enum class Channel { Stable, Beta, Dev, Canary };

// The loader's inputs after the overrides.
struct LoaderSettings {
  std::optional<std::string> browserExecutableFolder;  // absolute
  std::string userDataFolder;                          // absolute
  bool leastStableFirst = false;
  // The channels the search may use (all unless restricted).
  std::vector<Channel> releaseChannels{Channel::Stable, Channel::Beta, Channel::Dev, Channel::Canary};
  // Appended to the options' own browser arguments.
  std::optional<std::string> additionalBrowserArguments;
};

// Applies the loader's variables, then the matching policies, to the
// caller's parameters (we never pass a browser folder ourselves):
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, WEBVIEW2_USER_DATA_FOLDER,
// WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, WEBVIEW2_CHANNEL_SEARCH_KIND (and the
// older WEBVIEW2_RELEASE_CHANNEL_PREFERENCE) and WEBVIEW2_RELEASE_CHANNELS.
LoaderSettings resolveLoaderSettings(const DiscoverySystem& system, const std::optional<std::string>& userDataFolder);

// The channel order of the search.
std::vector<Channel> channelSearchOrder(bool leastStableFirst);

// A release-channel list: comma-separated numbers, Stable 0, Beta 1, Dev 2,
// Canary 3; an entry that is none of these counts as Stable.
std::vector<Channel> parseReleaseChannels(const std::string& list);

// The caller's browser arguments with the overrides' appended.
std::string appendBrowserArguments(const std::string& given, const std::optional<std::string>& additional);

// The runtime DLL to load and how to describe it to its entry point.
struct RuntimeChoice {
  std::string dllPath;
  int runtimeType = 0;  // 0 installed, 1 fixed version, -1 unknown
  std::string version;  // the `pv` that found it; empty for a browser folder
};

enum class DiscoveryFailure {
  RuntimeNotFound,           // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
  UnsupportedBrowserFolder,  // the folder of the Edge browser itself: ERROR_NOT_SUPPORTED
};

struct Discovery {
  std::optional<RuntimeChoice> runtime;
  DiscoveryFailure failure = DiscoveryFailure::RuntimeNotFound;
  // Runtime DLL paths that were looked for and not there, in search order.
  std::vector<std::string> pathsTried;
};

Discovery findRuntime(const DiscoverySystem& system, const LoaderSettings& settings);

// "a.b.c.d" with every part numeric and at least one part non-zero.
bool isInstalledVersion(const std::string& pv);

// Absolute Windows path: a drive ("C:\", "C:/") or a UNC/rooted path.
bool isAbsoluteWindowsPath(const std::string& path);

// The text the loader writes to the debugger output when nothing is found.
inline constexpr const char* kRuntimeNotFoundDebugText =
    "WebView2: Failed to find an installed WebView2 runtime or non-stable Microsoft Edge installation.";

// kRuntimeNotFoundDebugText, followed by the paths that were tried.
std::string runtimeNotFoundText(const std::vector<std::string>& pathsTried);

}  // namespace qovin::webview2
