#include "base/url.h"

#include <exception>

#include "base/url_parser.h"

namespace qovin {

bool isSpecialScheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<std::uint16_t> defaultPortOf(std::string_view scheme) noexcept {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  // The parser itself never throws; only running out of memory on a huge
  // input could, and a page must not be able to take the host down that way.
  try {
    return UrlParser(input, base).run();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string Url::href() const {
  std::string out = protocol();
  if (hostKind_ != HostKind::None) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += host();
  } else if (!opaquePath_ && path_.size() > 1 && path_.front().empty()) {
    // Without the "/." a path starting with "//" would read back as a host.
    out += "/.";
  }
  out += pathname();
  if (query_) {
    out += '?';
    out += *query_;
  }
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL created by a page carries that page's URL in its path.
    const auto inner = Url::parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    return scheme_ + "://" + host();
  }
  return "null";
}

namespace {

// The schemes whose origin is the address's own scheme, host and port.
bool hasOwnTupleOrigin(const Url& url) {
  const std::string& scheme = url.scheme();
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

}  // namespace

bool isSameOrigin(const Url& site, const Url& address) {
  return hasOwnTupleOrigin(site) && site.scheme() == address.scheme() &&
         site.serializedHost() == address.serializedHost() && site.effectivePort() == address.effectivePort();
}

bool isSameOrigin(const Url& site, std::string_view address) {
  const std::optional<Url> parsed = Url::parse(address);
  return parsed && isSameOrigin(site, *parsed);
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host() const {
  if (!port_) return host_;
  return host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_; }

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const {
  if (opaquePath_) return path_.empty() ? std::string() : path_.front();
  std::string out;
  for (const auto& segment : path_) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }

std::string Url::hash() const { return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string(); }

std::optional<std::uint16_t> Url::effectivePort() const noexcept { return port_ ? port_ : defaultPortOf(scheme_); }

bool Url::isSpecial() const noexcept { return isSpecialScheme(scheme_); }

}  // namespace qovin
