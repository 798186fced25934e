// The WebView2 runtime discovery rules against a fake registry, environment
// and file system. Portable: runs natively and, cross-built, under Wine.
#include "window/win32/webview2/runtime_discovery.h"

#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace qovin::webview2 {
namespace {

// These three channels are the ones the tests install. There is no constant for Dev, so a search
// limited to Dev finds nothing here.
constexpr const char* kStableGuid = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const char* kBetaGuid = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr const char* kCanaryGuid = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
// Ends in a backslash because `policy` appends the policy's name directly. The policy is then a
// key of its own, and the application it applies to is the value name inside that key.
constexpr const char* kPolicies = "Software\\Policies\\Microsoft\\Edge\\WebView2\\";

// Answers every question discovery asks of the machine from plain containers, so a test decides
// exactly what is installed. The registry and the file set are independent of each other: a
// version can be registered without its DLL, which is how the tests for missing files work.
class FakeSystem : public DiscoverySystem {
 public:
  std::map<std::string, std::string> environment;
  // Keyed by root, subkey and value name. The lookup is an exact, case-sensitive match, unlike the
  // real registry, so a key that discovery spells with other capitals than the tests counts as
  // absent.
  std::map<std::tuple<RegistryRoot, std::string, std::string>, std::string> registry;
  std::set<std::string> files;
  std::optional<std::string> aumid;

  // A variable set to an empty string reads as unset. The channel table below depends on this: it
  // stores its empty columns in `environment` without checking them first.
  std::optional<std::string> environmentVariable(const std::string& name) const override {
    auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
  }
  // An empty value is returned as an empty string here, not as absent, so tests must not write a
  // policy they mean to leave unset.
  std::optional<std::string> registryString(RegistryRoot root, const std::string& subkey,
                                            const std::string& valueName) const override {
    auto found = registry.find({root, subkey, valueName});
    if (found == registry.end()) return std::nullopt;
    return found->second;
  }
  bool fileExists(const std::string& path) const override { return files.count(path) != 0; }
  std::optional<std::string> knownFolder(KnownFolder folder) const override {
    // Any folder other than the x86 program folder gets the user's local application data. Both
    // paths must stay equal to the ones in `dllFor`, or installed files would not be where
    // discovery looks.
    return folder == KnownFolder::ProgramFilesX86 ? "C:\\Program Files (x86)" : "C:\\Users\\ann\\AppData\\Local";
  }
  std::string executableFolder() const override { return "C:\\Apps\\Qovin"; }
  std::string executableFileName() const override { return "qovin.exe"; }
  std::optional<std::string> appUserModelId() const override { return aumid; }

  // An installed channel: its `pv` and the runtime DLL in the folder it names.
  void install(RegistryRoot root, const char* guid, const std::string& folderName, const std::string& version) {
    // The machine-wide key goes through WOW6432Node, the 32-bit view of the registry, while the
    // user's key has no such part. Registering under the wrong form would make the channel
    // invisible to the search.
    const std::string key = root == RegistryRoot::LocalMachine
                                ? std::string("SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\") + guid
                                : std::string("Software\\Microsoft\\EdgeUpdate\\Clients\\") + guid;
    registry[{root, key, "pv"}] = version;
    files.insert(dllFor(root, folderName, version));
  }
  static std::string dllFor(RegistryRoot root, const std::string& folderName, const std::string& version) {
    const std::string base =
        root == RegistryRoot::LocalMachine ? "C:\\Program Files (x86)" : "C:\\Users\\ann\\AppData\\Local";
    return base + "\\Microsoft\\" + folderName + "\\Application\\" + version +
           "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  }
  // `appId` is the application model id, the executable's file name or "*" for all applications. A
  // second call with the same root, name and id replaces the first value.
  void policy(RegistryRoot root, const std::string& name, const std::string& appId, const std::string& value) {
    registry[{root, kPolicies + name, appId}] = value;
  }
};

// Runs both steps of discovery, settings first and then the search, and folds the outcome into one
// string so that tests can compare it directly. Any failure except an unsupported browser folder
// reads as "<not found>".
std::string found(const FakeSystem& system, const std::optional<std::string>& dataFolder = std::nullopt) {
  const Discovery discovery = findRuntime(system, resolveLoaderSettings(system, dataFolder));
  if (!discovery.runtime) {
    return discovery.failure == DiscoveryFailure::UnsupportedBrowserFolder ? "<not supported>" : "<not found>";
  }
  return discovery.runtime->dllPath;
}

TEST(RuntimeDiscovery, NothingInstalledIsNotFound) {
  FakeSystem system;
  EXPECT_EQ(found(system), "<not found>");
  EXPECT_STREQ(kRuntimeNotFoundDebugText,
               "WebView2: Failed to find an installed WebView2 runtime or non-stable Microsoft Edge installation.");
}

TEST(RuntimeDiscovery, InstalledVersionRule) {
  const std::pair<const char*, bool> cases[] = {
      {"120.0.2210.91", true}, {"0.0.0.1", true}, {"86.0.616.0", true}, {"0.0.0.0", false}, {"", false},
      {"0", false},            {"1..2", false},   {"1.2.", false},      {"v1.2", false},    {"1.2.3.x", false},
  };
  for (const auto& [pv, installed] : cases) EXPECT_EQ(isInstalledVersion(pv), installed) << pv;
}

TEST(RuntimeDiscovery, FindsTheMachineWideRuntimeWithItsVersionAndType) {
  FakeSystem system;
  system.install(RegistryRoot::LocalMachine, kStableGuid, "EdgeWebView", "120.0.2210.91");
  const Discovery discovery = findRuntime(system, resolveLoaderSettings(system, std::nullopt));
  ASSERT_TRUE(discovery.runtime);
  EXPECT_EQ(discovery.runtime->dllPath,
            "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91\\EBWebView\\x64\\"
            "EmbeddedBrowserWebView.dll");
  // A runtime found through the channel search reports 0. The test of the fixed browser folder
  // expects -1, so the two ways of finding a runtime can be told apart.
  EXPECT_EQ(discovery.runtime->runtimeType, 0);
  EXPECT_EQ(discovery.runtime->version, "120.0.2210.91");
}

TEST(RuntimeDiscovery, UnusableVersionsAndMissingFilesAreSkipped) {
  FakeSystem system;
  // Both Stable entries fail for different reasons: the machine's has its DLL but an all-zero
  // version, the user's has a good version but no DLL. The search has to pass over both and go on
  // to the next channel, Beta.
  system.install(RegistryRoot::LocalMachine, kStableGuid, "EdgeWebView", "0.0.0.0");
  system.install(RegistryRoot::CurrentUser, kStableGuid, "EdgeWebView", "121.0.1.1");
  system.files.erase(FakeSystem::dllFor(RegistryRoot::CurrentUser, "EdgeWebView", "121.0.1.1"));
  system.install(RegistryRoot::LocalMachine, kBetaGuid, "Edge Beta", "122.0.5.5");
  EXPECT_EQ(found(system), FakeSystem::dllFor(RegistryRoot::LocalMachine, "Edge Beta", "122.0.5.5"));
}

TEST(RuntimeDiscovery, MachineBeforeUserWithinAChannel) {
  FakeSystem system;
  // The user's copy is newer (121 against 120) and is installed first, yet the machine's wins. So
  // neither the version nor the order of registration decides, only the order in which the roots
  // are searched.
  system.install(RegistryRoot::CurrentUser, kStableGuid, "EdgeWebView", "121.0.0.1");
  system.install(RegistryRoot::LocalMachine, kStableGuid, "EdgeWebView", "120.0.0.1");
  EXPECT_EQ(found(system), FakeSystem::dllFor(RegistryRoot::LocalMachine, "EdgeWebView", "120.0.0.1"));
}

TEST(RuntimeDiscovery, ChannelSearchKindFromEnvironmentOrPolicy) {
  struct Case {
    const char* variable;  // its name, or "" for none
    const char* value;
    const char* policy;  // policy name for qovin.exe in HKLM, or ""
    const char* policyValue;
    bool canaryFirst;
  };
  const Case cases[] = {
      {"", "", "", "", false},
      {"WEBVIEW2_CHANNEL_SEARCH_KIND", "1", "", "", true},
      {"WEBVIEW2_CHANNEL_SEARCH_KIND", "0", "", "", false},
      {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1", "", "", true},
      {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "2", "", "", false},
      {"", "", "ChannelSearchKind", "1", true},
      {"", "", "ReleaseChannelPreference", "1", true},
      {"WEBVIEW2_CHANNEL_SEARCH_KIND", "0", "ChannelSearchKind", "1", false},  // the variable beats the policy
      {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "0", "ChannelSearchKind", "1", false},
  };
  for (const Case& c : cases) {
    FakeSystem system;
    // Stable and Canary sit at opposite ends of the search order, so whichever is found shows the
    // direction the search took. Each case starts with a fresh system, so no variable or policy
    // carries over.
    system.install(RegistryRoot::LocalMachine, kStableGuid, "EdgeWebView", "120.0.0.1");
    system.install(RegistryRoot::CurrentUser, kCanaryGuid, "Edge SxS", "125.0.0.1");
    if (*c.variable != '\0') system.environment[c.variable] = c.value;
    if (*c.policy != '\0') system.policy(RegistryRoot::LocalMachine, c.policy, "qovin.exe", c.policyValue);
    const std::string expected = c.canaryFirst
                                     ? FakeSystem::dllFor(RegistryRoot::CurrentUser, "Edge SxS", "125.0.0.1")
                                     : FakeSystem::dllFor(RegistryRoot::LocalMachine, "EdgeWebView", "120.0.0.1");
    EXPECT_EQ(found(system), expected) << c.variable << "=" << c.value << " " << c.policy << "=" << c.policyValue;
  }
  // With two channels installed, the cases above cannot show where Beta and Dev come, so the full
  // order is checked here in both directions.
  EXPECT_EQ(channelSearchOrder(false), (std::vector<Channel>{Channel::Stable, Channel::Beta, Channel::Dev,
                                                             Channel::Canary}));
  EXPECT_EQ(channelSearchOrder(true), (std::vector<Channel>{Channel::Canary, Channel::Dev, Channel::Beta,
                                                            Channel::Stable}));
}

TEST(RuntimeDiscovery, ReleaseChannelsLimitTheSearch) {
  struct Case {
    const char* variable;  // WEBVIEW2_RELEASE_CHANNELS, "" = unset
    const char* policy;    // ReleaseChannels for "*" in HKCU, "" = unset
    const char* searchKind;
    const char* expected;  // folder name of the channel found, or "" for none
  };
  // The list selects channels but does not order them: " 3 , 1" allows Canary and Beta, and Beta
  // is found because the normal order reaches it first. With "0,1" and search kind "1" the order
  // is reversed, so Beta comes before Stable. In "2,3" Dev is allowed but not installed, which
  // leaves Canary.
  const Case cases[] = {
      {"", "", "", "EdgeWebView"},
      {"1", "", "", "Edge Beta"},
      {"2,3", "", "", "Edge SxS"},
      {"2", "", "", ""},  // Dev alone is not installed: nothing else is searched
      {"0,1", "", "1", "Edge Beta"},
      {" 3 , 1", "", "", "Edge Beta"},
      {"x,9", "", "", "EdgeWebView"},  // invalid entries count as Stable
      {"", "3", "", "Edge SxS"},
      {"1", "3", "", "Edge Beta"},  // the variable beats the policy
  };
  for (const Case& c : cases) {
    FakeSystem system;
    system.install(RegistryRoot::LocalMachine, kStableGuid, "EdgeWebView", "120.0.0.1");
    system.install(RegistryRoot::LocalMachine, kBetaGuid, "Edge Beta", "124.0.0.1");
    system.install(RegistryRoot::CurrentUser, kCanaryGuid, "Edge SxS", "125.0.0.1");
    // Both variables are stored even when the case leaves them empty, since the fake reports an
    // empty variable as unset. The policy below needs its own check because an empty registry
    // value would be returned.
    system.environment["WEBVIEW2_RELEASE_CHANNELS"] = c.variable;
    system.environment["WEBVIEW2_CHANNEL_SEARCH_KIND"] = c.searchKind;
    if (*c.policy != '\0') system.policy(RegistryRoot::CurrentUser, "ReleaseChannels", "*", c.policy);
    // Turned into a std::string so that the comparisons below compare text; comparing two `const
    // char*` values would compare their addresses. The folder name also tells which root and
    // version the channel was installed with.
    const std::string folder = c.expected;
    const std::string expected =
        folder.empty() ? "<not found>"
        : folder == "EdgeWebView" ? FakeSystem::dllFor(RegistryRoot::LocalMachine, folder, "120.0.0.1")
        : folder == "Edge Beta"   ? FakeSystem::dllFor(RegistryRoot::LocalMachine, folder, "124.0.0.1")
                                  : FakeSystem::dllFor(RegistryRoot::CurrentUser, folder, "125.0.0.1");
    EXPECT_EQ(found(system), expected) << "channels '" << c.variable << "' policy '" << c.policy << "' kind '"
                                       << c.searchKind << "'";
  }
}

TEST(RuntimeDiscovery, AdditionalBrowserArgumentsAreAppended) {
  FakeSystem system;
  // With neither variable nor policy the result is an absent value, not an empty string.
  EXPECT_FALSE(resolveLoaderSettings(system, std::nullopt).additionalBrowserArguments);
  system.policy(RegistryRoot::CurrentUser, "AdditionalBrowserArguments", "*", "--from-policy");
  EXPECT_EQ(resolveLoaderSettings(system, std::nullopt).additionalBrowserArguments, "--from-policy");
  // The variable replaces the policy's arguments; the two sources are not joined. Appending
  // happens only afterwards, in `appendBrowserArguments`, which puts one space between the host's
  // arguments and the extra ones and adds none when either side is missing.
  system.environment["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] = "--from-env";
  const auto extra = resolveLoaderSettings(system, std::nullopt).additionalBrowserArguments;
  EXPECT_EQ(extra, "--from-env");
  EXPECT_EQ(appendBrowserArguments("--disable-features=A", extra), "--disable-features=A --from-env");
  EXPECT_EQ(appendBrowserArguments("", extra), "--from-env");
  EXPECT_EQ(appendBrowserArguments("--lang=de", std::nullopt), "--lang=de");
}

TEST(RuntimeDiscovery, TheFailureTextNamesThePathsTried) {
  FakeSystem system;
  // An empty list of tried paths gets a different sentence from a list with entries, so the text
  // tells a machine without any registration from one whose files are missing.
  EXPECT_EQ(runtimeNotFoundText(findRuntime(system, resolveLoaderSettings(system, std::nullopt)).pathsTried),
            std::string(kRuntimeNotFoundDebugText) + " No runtime is registered.");
  // Registered, but the folder guessed from the version lacks the DLL.
  system.install(RegistryRoot::LocalMachine, kStableGuid, "EdgeWebView", "120.0.0.1");
  system.install(RegistryRoot::CurrentUser, kCanaryGuid, "Edge SxS", "125.0.0.1");
  const std::string stable = FakeSystem::dllFor(RegistryRoot::LocalMachine, "EdgeWebView", "120.0.0.1");
  const std::string canary = FakeSystem::dllFor(RegistryRoot::CurrentUser, "Edge SxS", "125.0.0.1");
  // Only the files go. The registry still names both versions, so the search builds both paths and
  // finds neither, and it lists them in the order it tried them: Stable, then Canary.
  system.files.clear();
  const Discovery discovery = findRuntime(system, resolveLoaderSettings(system, std::nullopt));
  EXPECT_FALSE(discovery.runtime);
  EXPECT_EQ(discovery.pathsTried, (std::vector<std::string>{stable, canary}));
  EXPECT_EQ(runtimeNotFoundText(discovery.pathsTried),
            std::string(kRuntimeNotFoundDebugText) + " Not found at: " + stable + "; " + canary);
  // With a browser folder set, the single path tried is the one in that folder. The two channels
  // still registered do not show up in the list.
  system.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "E:\\Empty";
  EXPECT_EQ(findRuntime(system, resolveLoaderSettings(system, std::nullopt)).pathsTried,
            std::vector<std::string>{"E:\\Empty\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"});
}

TEST(RuntimeDiscovery, BrowserFolderBeatsTheSearchAndIsResolvedAgainstTheExecutable) {
  const std::string fixedDll = "D:\\Fixed\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  // The relative folder "runtime" is expected below the fake's executable folder, `C:\Apps\Qovin`,
  // rather than below the current directory.
  const std::string besideExe = "C:\\Apps\\Qovin\\runtime\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  FakeSystem system;
  // This installed runtime stays usable throughout the test. If the named folder did not take
  // precedence, or if an empty one fell back to the search, this DLL would be the result and the
  // checks below would fail.
  system.install(RegistryRoot::LocalMachine, kStableGuid, "EdgeWebView", "120.0.0.1");
  system.files.insert(fixedDll);
  system.files.insert(besideExe);

  system.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\Fixed";
  const Discovery discovery = findRuntime(system, resolveLoaderSettings(system, std::nullopt));
  ASSERT_TRUE(discovery.runtime);
  EXPECT_EQ(discovery.runtime->dllPath, fixedDll);
  EXPECT_EQ(discovery.runtime->runtimeType, -1);

  system.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "runtime";
  EXPECT_EQ(found(system), besideExe);

  // A named folder without the runtime is not found: no fallback to the search.
  system.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "E:\\Empty";
  EXPECT_EQ(found(system), "<not found>");
}

TEST(RuntimeDiscovery, TheEdgeBrowsersOwnFolderIsRefused) {
  // The three spellings show that the match depends on the `Edge\Application` part alone: with or
  // without a version folder, on another path, in lower case and with forward slashes.
  for (const char* folder : {"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\120.0.1.1",
                             "C:\\Program Files (x86)\\Microsoft\\Edge\\Application", "c:/x/edge/application/1.2"}) {
    // No file exists in the refused folder and a usable runtime is installed, yet the answer is
    // neither "<not found>" nor the installed DLL. The refusal is a result of its own.
    FakeSystem system;
    system.install(RegistryRoot::LocalMachine, kStableGuid, "EdgeWebView", "120.0.0.1");
    system.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = folder;
    EXPECT_EQ(found(system), "<not supported>") << folder;
  }
}

TEST(RuntimeDiscovery, BrowserFolderPolicyOrder) {
  // HKLM before HKCU; under each, the model id before the file name before "*".
  FakeSystem system;
  system.aumid = "Qovin.App";
  // The model id is the most specific name, but it is set under CurrentUser. The file name under
  // LocalMachine still wins in the first check, so the root counts before how specific the name
  // is.
  system.policy(RegistryRoot::CurrentUser, "BrowserExecutableFolder", "Qovin.App", "D:\\User");
  system.policy(RegistryRoot::LocalMachine, "BrowserExecutableFolder", "*", "D:\\Star");
  system.policy(RegistryRoot::LocalMachine, "BrowserExecutableFolder", "qovin.exe", "D:\\Exe");
  EXPECT_EQ(resolveLoaderSettings(system, std::nullopt).browserExecutableFolder, "D:\\Exe");
  system.policy(RegistryRoot::LocalMachine, "BrowserExecutableFolder", "Qovin.App", "D:\\Model");
  EXPECT_EQ(resolveLoaderSettings(system, std::nullopt).browserExecutableFolder, "D:\\Model");
  system.environment["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = "D:\\Env";
  EXPECT_EQ(resolveLoaderSettings(system, std::nullopt).browserExecutableFolder, "D:\\Env");

  // This system has no model id and no entry under LocalMachine, so the lookup goes through all
  // the other places before it reaches the user's "*".
  FakeSystem starOnly;
  starOnly.policy(RegistryRoot::CurrentUser, "BrowserExecutableFolder", "*", "D:\\Star");
  EXPECT_EQ(resolveLoaderSettings(starOnly, std::nullopt).browserExecutableFolder, "D:\\Star");
}

TEST(RuntimeDiscovery, UserDataFolderPrecedence) {
  const std::string ours = "C:\\Users\\ann\\AppData\\Local\\com.ai-qovin.dev";
  FakeSystem system;
  // With no folder from anywhere, the default is the executable's full path with ".WebView2"
  // appended. A folder given by the caller replaces that default.
  EXPECT_EQ(resolveLoaderSettings(system, std::nullopt).userDataFolder, "C:\\Apps\\Qovin\\qovin.exe.WebView2");
  EXPECT_EQ(resolveLoaderSettings(system, ours).userDataFolder, ours);
  // "*" is not allowed for this policy.
  system.policy(RegistryRoot::LocalMachine, "UserDataFolder", "*", "D:\\Star");
  EXPECT_EQ(resolveLoaderSettings(system, ours).userDataFolder, ours);
  // A policy that names the executable beats the caller's folder, and its relative value "data" is
  // resolved against the executable's folder. The environment variable set below beats both.
  system.policy(RegistryRoot::CurrentUser, "UserDataFolder", "qovin.exe", "data");
  EXPECT_EQ(resolveLoaderSettings(system, ours).userDataFolder, "C:\\Apps\\Qovin\\data");
  system.environment["WEBVIEW2_USER_DATA_FOLDER"] = "E:\\Profiles\\Q";
  EXPECT_EQ(resolveLoaderSettings(system, ours).userDataFolder, "E:\\Profiles\\Q");
}

TEST(RuntimeDiscovery, AbsoluteWindowsPaths) {
  // "\rooted" counts as absolute although it names no drive, while "C:relative" does not, since it
  // depends on the current directory of that drive. The drive must be a letter, so "1:\x" fails.
  const std::pair<const char*, bool> cases[] = {
      {"C:\\x", true}, {"c:/x", true}, {"\\\\server\\share", true}, {"\\rooted", true},
      {"C:relative", false}, {"relative\\x", false}, {"", false}, {"1:\\x", false},
  };
  for (const auto& [path, absolute] : cases) EXPECT_EQ(isAbsoluteWindowsPath(path), absolute) << path;
}

}  // namespace
}  // namespace qovin::webview2
