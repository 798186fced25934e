/*
 * Works out what a window needs before its web view starts: the first address, the origin
 * belonging to it and the data folder's path. The functions share no state and report failure
 * through their return values. Only ensureFolderExists touches the disk; dataFolderFor merely
 * composes a path, so the folder still has to be created afterwards.
 */
#include "window/content_address.h"

#include "base/files/file_system.h"

namespace qovin {
namespace {

Url bundledContentBase(bool httpScheme) {
  // Host-served content lives under the host scheme's HTTPS form.
  return *Url::parse(httpScheme ? "http://host.localhost" : "https://host.localhost");
}

}  // namespace

Result<Url> resolveContentAddress(const WindowEntry& entry, const AppConfig& config, bool labelInUse) {
  if (labelInUse) return Error("a window with label `" + entry.label + "` already exists");

  const Url base = std::holds_alternative<Url>(config.build.contentUrl)
                       ? std::get<Url>(config.build.contentUrl)
                       : bundledContentBase(config.security.httpScheme);

  Url address;
  if (entry.contentPath.kind == ContentLocation::Kind::RelativePath) {
    // "index.html" stands for the base itself, so a remote site is loaded
    // exactly at its configured address.
    if (entry.contentPath.text == "index.html") {
      address = base;
    } else {
      auto resolved = Url::parse(entry.contentPath.text, &base);
      if (!resolved) return Error("invalid content path `" + entry.contentPath.text + "`");
      address = std::move(*resolved);
    }
  } else {
    auto absolute = Url::parse(entry.contentPath.text);
    if (!absolute) return Error("invalid content URL `" + entry.contentPath.text + "`");
    address = std::move(*absolute);
  }

  // Tested after the branches join, so it covers the base, a resolved path and an absolute URL
  // alike.
  if (address.scheme() == "data") return Error(kDataUrlRefusal);
  return address;
}

std::string windowOrigin(const Url& contentAddress, bool httpScheme) {
  const std::string& scheme = contentAddress.scheme();
  if (scheme == "data") return "null";
  if (scheme != "http" && scheme != "https") {
    return std::string(httpScheme ? "http://" : "https://") + scheme + ".localhost";
  }
  std::string origin = scheme + "://" + contentAddress.serializedHost();
  if (auto port = contentAddress.explicitPort()) origin += ":" + std::to_string(*port);
  return origin;
}

Result<std::optional<std::string>> dataFolderFor(const std::optional<std::string>& localAppData,
                                                 const std::string& identifier) {
  // Dots inside a name are fine, but "..", "a/b" or a name with a root could lead elsewhere than
  // directly inside the folder. This is tested before `localAppData`, so a bad identifier is an
  // error even when that folder is unknown.
  const bool oneComponent = !identifier.empty() && identifier != "." && identifier != ".." &&
                            identifier.find_first_of("/\\") == std::string::npos && !files::hasRootName(identifier);
  if (!oneComponent) return Error("the application identifier `" + identifier + "` is not a folder name");
  if (!localAppData) return std::optional<std::string>();
  return std::optional<std::string>(files::childPath(*localAppData, identifier));
}

Status ensureFolderExists(const std::string& folder) {
  if (auto failure = files::createFolders(folder)) {
    return Error("failed to create the web view data folder `" + folder + "`", {std::move(*failure)});
  }
  return {};
}

}  // namespace qovin
