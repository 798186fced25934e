#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qovin {

// A URL parsed by the WHATWG URL Standard's basic URL parser. Getters return
// what the Standard's URL API returns (href, protocol with ":", "?query",
// "#fragment", …); the remaining members expose the record for origin checks.
class Url {
 public:
  enum class HostKind { None, Empty, Domain, Ipv4, Ipv6, Opaque };

  // Parses `input` against an optional base URL. Returns nothing on failure.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

  // URL API getters.
  [[nodiscard]] std::string href() const;
  [[nodiscard]] std::string origin() const;  // "null" for an opaque origin
  [[nodiscard]] std::string protocol() const;
  [[nodiscard]] const std::string& username() const noexcept { return username_; }
  [[nodiscard]] const std::string& password() const noexcept { return password_; }
  [[nodiscard]] std::string host() const;
  [[nodiscard]] std::string hostname() const;
  [[nodiscard]] std::string port() const;
  [[nodiscard]] std::string pathname() const;
  [[nodiscard]] std::string search() const;
  [[nodiscard]] std::string hash() const;

  // Record access.
  [[nodiscard]] const std::string& scheme() const noexcept { return scheme_; }
  [[nodiscard]] HostKind hostKind() const noexcept { return hostKind_; }
  // Serialized host ("" when there is none): a domain, an IPv4 address in
  // dotted form, or an IPv6 address in brackets.
  [[nodiscard]] const std::string& serializedHost() const noexcept { return host_; }
  [[nodiscard]] std::optional<std::uint16_t> explicitPort() const noexcept { return port_; }
  // The explicit port, else the scheme's default port, if it has one.
  [[nodiscard]] std::optional<std::uint16_t> effectivePort() const noexcept;
  [[nodiscard]] bool isSpecial() const noexcept;

  bool operator==(const Url& other) const { return href() == other.href(); }

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  HostKind hostKind_ = HostKind::None;
  std::string host_;
  std::optional<std::uint16_t> port_;
  bool opaquePath_ = false;
  std::vector<std::string> path_;  // one element holding the whole path when opaque
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The host's one rule for "the same site": `address` has the same scheme,
// host and port as `site` (a default port written out is the same port), read
// from the address itself. An address whose document takes its origin from
// elsewhere (blob:, data:, about:, javascript:, file:) is never the same as
// anything: from the address alone the host cannot tell which document made
// it, so it neither trusts nor writes into it.
bool isSameOrigin(const Url& site, const Url& address);
// The same for an address as an engine reports it; false when it is no URL.
bool isSameOrigin(const Url& site, std::string_view address);

}  // namespace qovin
