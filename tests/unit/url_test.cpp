// What the host relies on beyond the conformance cases: origin comparison by
// record fields, relative content paths, host kinds, and hostile input.
#include "base/url.h"

#include <gtest/gtest.h>

#include <string>

namespace qovin {
namespace {

Url parseOrDie(const std::string& input, const Url* base = nullptr) {
  auto url = Url::parse(input, base);
  EXPECT_TRUE(url) << input;
  return url ? *url : Url();
}

TEST(UrlOrigin, DefaultPortIsTheSameOriginAsNoPort) {
  const Url withPort = parseOrDie("https://a.example:443/x");
  const Url without = parseOrDie("https://A.Example/");
  EXPECT_EQ(withPort.scheme(), without.scheme());
  EXPECT_EQ(withPort.serializedHost(), without.serializedHost());
  EXPECT_EQ(withPort.effectivePort(), without.effectivePort());
  EXPECT_EQ(withPort.effectivePort(), std::optional<std::uint16_t>(443));
  // The default port is not kept as an explicit one.
  EXPECT_EQ(withPort.explicitPort(), std::nullopt);
  EXPECT_EQ(withPort.origin(), "https://a.example");
}

TEST(UrlOrigin, PortsThatDiffer) {
  struct Case {
    const char* input;
    std::optional<std::uint16_t> explicitPort;
    std::optional<std::uint16_t> effectivePort;
  };
  const Case cases[] = {
      {"https://a.example:8443/", 8443, 8443},
      {"http://a.example/", std::nullopt, 80},
      {"http://a.example:443/", 443, 443},
      {"ws://a.example/", std::nullopt, 80},
      {"ftp://a.example/", std::nullopt, 21},
      {"file:///etc/hosts", std::nullopt, std::nullopt},
      {"foo://a.example/", std::nullopt, std::nullopt},
      {"foo://a.example:80/", 80, 80},
  };
  for (const auto& c : cases) {
    const Url url = parseOrDie(c.input);
    EXPECT_EQ(url.explicitPort(), c.explicitPort) << c.input;
    EXPECT_EQ(url.effectivePort(), c.effectivePort) << c.input;
  }
}

TEST(UrlOrigin, TheSameSiteIsTheAddresssOwnSchemeHostAndPort) {
  const Url site = parseOrDie("https://app.example/");
  const struct {
    const char* address;
    bool same;
  } cases[] = {
      {"https://app.example/", true},
      {"https://APP.example:443/chat?x=1#y", true},
      {"https://user:pass@app.example/", true},
      {"https://app.example:8443/", false},
      {"http://app.example/", false},
      {"wss://app.example/", false},
      {"https://sub.app.example/", false},
      {"https://app.example./", false},
      // The document behind these takes its origin from elsewhere: never the site.
      {"blob:https://app.example/4f8c", false},
      {"data:text/html,<p>x", false},
      {"about:blank", false},
      {"about:srcdoc", false},
      {"javascript:alert(1)", false},
      {"file:///app.example/", false},
      {"", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSameOrigin(site, std::string_view(c.address)), c.same) << c.address;
  // A site that is itself one of those kinds matches nothing, itself included.
  for (const char* opaque : {"about:blank", "data:,x", "file:///x"}) {
    EXPECT_FALSE(isSameOrigin(parseOrDie(opaque), std::string_view(opaque))) << opaque;
  }
  EXPECT_TRUE(isSameOrigin(parseOrDie("http://127.0.0.1:8080/"), std::string_view("http://127.0.0.1:8080/x")));
  EXPECT_TRUE(isSameOrigin(parseOrDie("https://[::1]/"), std::string_view("https://[0:0::1]:443/")));
}

TEST(UrlRelative, ContentPathsAgainstTheAppBase) {
  const Url root = parseOrDie("https://app.example/");
  const Url deep = parseOrDie("https://app.example/a/b?old#frag");
  struct Case {
    const Url* base;
    const char* input;
    const char* href;
  };
  const Case cases[] = {
      {&root, "index.html", "https://app.example/index.html"},
      {&root, "sub/page?q", "https://app.example/sub/page?q"},
      {&deep, "sub/page?q", "https://app.example/a/sub/page?q"},
      {&deep, "../../../../x", "https://app.example/x"},
      {&deep, "?new", "https://app.example/a/b?new"},
      {&deep, "#f", "https://app.example/a/b?old#f"},
      {&deep, "//other.example/p", "https://other.example/p"},
      {&deep, "/abs", "https://app.example/abs"},
      {&deep, "", "https://app.example/a/b?old"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseOrDie(c.input, c.base).href(), c.href) << c.input << " against " << c.base->href();
  }
}

TEST(UrlHost, KindsAndSerializedForms) {
  struct Case {
    const char* input;
    Url::HostKind kind;
    const char* host;
  };
  const Case cases[] = {
      {"https://app.example/", Url::HostKind::Domain, "app.example"},
      {"http://127.0.0.1/", Url::HostKind::Ipv4, "127.0.0.1"},
      {"http://0x7f.1/", Url::HostKind::Ipv4, "127.0.0.1"},
      {"http://2130706433/", Url::HostKind::Ipv4, "127.0.0.1"},
      {"http://[::1]/", Url::HostKind::Ipv6, "[::1]"},
      {"http://[0:0:0:0:0:ffff:7f00:1]:8080/", Url::HostKind::Ipv6, "[::ffff:7f00:1]"},
      {"file:///tmp/x", Url::HostKind::Empty, ""},
      {"foo://Host/", Url::HostKind::Opaque, "Host"},
      {"foo:///p", Url::HostKind::Empty, ""},
      {"mailto:someone@example.com", Url::HostKind::None, ""},
  };
  for (const auto& c : cases) {
    const Url url = parseOrDie(c.input);
    EXPECT_EQ(url.hostKind(), c.kind) << c.input;
    EXPECT_EQ(url.serializedHost(), c.host) << c.input;
  }
}

TEST(UrlHostile, HugeInputsParseOrFail) {
  const std::string mega(1 << 20, 'a');
  const auto longPath = Url::parse("https://app.example/" + mega);
  ASSERT_TRUE(longPath);
  EXPECT_EQ(longPath->pathname().size(), mega.size() + 1);
  EXPECT_TRUE(Url::parse("https://" + mega + ".example/"));
  EXPECT_TRUE(Url::parse("https://app.example/?" + mega + "#" + mega));
  // Every "@" but the last belongs to the user name.
  const auto ats = Url::parse("https://" + std::string(1 << 20, '@') + "host/");
  ASSERT_TRUE(ats);
  EXPECT_EQ(ats->serializedHost(), "host");
  EXPECT_EQ(ats->username().size(), 3 * ((1u << 20) - 1));
  EXPECT_FALSE(Url::parse("http://[" + std::string(1 << 20, ':') + "]/"));
  EXPECT_FALSE(Url::parse("http://" + std::string(1 << 20, '9') + "/"));
  EXPECT_FALSE(Url::parse("http://0x" + std::string(1 << 20, 'f') + "/"));
  EXPECT_FALSE(Url::parse("http://a:" + std::string(1 << 20, '9') + "/"));
  // Leading zeros make a long port that is still in range.
  const auto zeros = Url::parse("http://a:" + std::string(1 << 20, '0') + "8080/");
  ASSERT_TRUE(zeros);
  EXPECT_EQ(zeros->explicitPort(), std::optional<std::uint16_t>(8080));
  EXPECT_FALSE(Url::parse(std::string(1 << 20, ' ')));
  EXPECT_FALSE(Url::parse(""));
}

TEST(UrlHostile, ManyDotDotSegmentsStopAtTheRoot) {
  std::string climbs;
  for (int i = 0; i < 10000; ++i) climbs += "../";
  EXPECT_EQ(parseOrDie("https://app.example/a/b/" + climbs + "x").href(), "https://app.example/x");
  const Url base = parseOrDie("https://app.example/a/b/c");
  EXPECT_EQ(parseOrDie(climbs + "y", &base).href(), "https://app.example/y");
  EXPECT_EQ(parseOrDie("file:///C:/" + climbs).href(), "file:///C:/");
}

TEST(UrlHostile, InvalidUtf8BecomesReplacementCharacters) {
  // Each maximal bad subpart is one U+FFFD, escaped as EF BF BD.
  EXPECT_EQ(parseOrDie("https://app.example/\xff\xc3?\xe2\x82#\xed\xa0\x80").href(),
            "https://app.example/%EF%BF%BD%EF%BF%BD?%EF%BF%BD#%EF%BF%BD%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(parseOrDie("foo:\xc0\xaf").href(), "foo:%EF%BF%BD%EF%BF%BD");
  // U+FFFD is not allowed in a domain, raw or percent-encoded.
  EXPECT_FALSE(Url::parse("https://a\xff.example/"));
  EXPECT_FALSE(Url::parse("https://a%ff.example/"));
}

TEST(UrlHostile, EmbeddedNul) {
  using namespace std::string_literals;
  EXPECT_EQ(parseOrDie("https://app.example/a\0b?c\0#d\0e"s).href(), "https://app.example/a%00b?c%00#d%00e");
  EXPECT_FALSE(Url::parse("https://app\0.example/"s));
  EXPECT_FALSE(Url::parse("foo://a\0b/"s));
  EXPECT_FALSE(Url::parse("ht\0tp://app.example/"s));
  // Leading and trailing C0 controls, NUL included, are trimmed.
  EXPECT_EQ(parseOrDie("\0 https://app.example/ \0"s).href(), "https://app.example/");
}

}  // namespace
}  // namespace qovin
