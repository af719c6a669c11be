#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "url/guard.hpp"
#include "url/url.hpp"

using veltrane::url::is_private_address;
using veltrane::url::is_private_host;
using veltrane::url::parse;
using veltrane::url::parse_guarded;

namespace {

struct ParseCase {
    const char* input;
    const char* serialized;  // nullptr when the parse fails
    const char* error;
};

TEST(UrlParse, CanonicalFormsAndErrors) {
    const ParseCase cases[] = {
        {"http://EXAMPLE.com", "http://example.com/", nullptr},
        {"HTTPS://Example.COM:443/a/./b/../c?q=1 2#f g", "https://example.com/a/c?q=1%202#f%20g", nullptr},
        {"http://example.com:8080/x", "http://example.com:8080/x", nullptr},
        {"http://user:pw@example.com/", "http://user:pw@example.com/", nullptr},
        {"http:\\\\example.com\\a\\b", "http://example.com/a/b", nullptr},
        {"http:example.com/x", "http://example.com/x", nullptr},
        {"  http://example.com/\t\n ", "http://example.com/", nullptr},
        {"http://b\xC3\xBC" "cher.de/", "http://xn--bcher-kva.de/", nullptr},
        {"http://2130706433/", "http://127.0.0.1/", nullptr},
        {"http://0x7f.1/", "http://127.0.0.1/", nullptr},
        {"http://0177.0.0.1/", "http://127.0.0.1/", nullptr},
        {"http://127.0.0.1./", "http://127.0.0.1/", nullptr},
        {"http://%31%32%37.0.0.1/", "http://127.0.0.1/", nullptr},
        {"http://[::FFFF:192.168.1.1]/", "http://[::ffff:c0a8:101]/", nullptr},
        {"http://[0:0:0:0:0:0:0:1]:81/", "http://[::1]:81/", nullptr},
        {"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/", nullptr},
        {"http://ex ample.com/", nullptr, "invalid domain character"},
        {"example.com/path", nullptr, "relative URL without a base"},
        {"/just/a/path", nullptr, "relative URL without a base"},
        {"http://", nullptr, "empty host"},
        {"https:///", nullptr, "empty host"},
        {"http://user@/", nullptr, "empty host"},
        {"http://example.com:65536/", nullptr, "invalid port number"},
        {"http://example.com:8a/", nullptr, "invalid port number"},
        {"http://1.2.3.256/", nullptr, "invalid IPv4 address"},
        {"http://1.2.3.4.5/", nullptr, "invalid IPv4 address"},
        {"http://0x100000000/", nullptr, "invalid IPv4 address"},
        {"http://[::1/", nullptr, "invalid IPv6 address"},
        {"http://[1::2::3]/", nullptr, "invalid IPv6 address"},
        {"http://a<b/", nullptr, "invalid domain character"},
        {"http://a%25b/", nullptr, "invalid domain character"},
        {"http://xn--a.com/", nullptr, "invalid international domain name"},
        {"mailto:someone@example.com", "mailto:someone@example.com", nullptr},
        {"ftp://example.com/file", "ftp://example.com/file", nullptr},
        {"file:///etc/passwd", "file:///etc/passwd", nullptr},
    };
    for (const auto& c : cases) {
        auto u = parse(c.input);
        if (c.serialized) {
            ASSERT_TRUE(u) << c.input << ": " << u.error();
            EXPECT_EQ(u->serialize(), c.serialized) << c.input;
        } else {
            ASSERT_FALSE(u) << c.input << " parsed as " << u->serialize();
            EXPECT_EQ(u.error(), c.error) << c.input;
        }
    }
    auto with_user = parse("https://alice:s3cret@example.com/p");
    ASSERT_TRUE(with_user);
    EXPECT_EQ(with_user->serialize_without_credentials(), "https://example.com/p");
}

TEST(PrivateHost, Ranges) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},        {"127.255.0.9", true},     {"0.0.0.0", true},        {"0.0.0.1", false},
        {"255.255.255.255", true},  {"10.1.2.3", true},        {"172.15.255.255", false}, {"172.16.0.1", true},
        {"172.31.255.255", true},   {"172.32.0.1", false},     {"192.168.0.1", true},     {"192.169.0.1", false},
        {"169.254.169.254", true},  {"100.64.0.1", false},     {"8.8.8.8", false},        {"::1", true},
        {"::", true},               {"fe80::1", true},         {"febf::1", true},         {"fec0::1", false},
        {"fc00::1", true},          {"fdff::1", true},         {"::ffff:c0a8:101", true}, {"::ffff:7f00:1", true},
        {"::ffff:0:0", false},      {"::ffff:808:808", false}, {"2001:db8::1", false},    {"localhost", true},
        {"LOCALHOST", false},       {"localhost.", false},     {"metadata.google.internal", true},
        {"instance-data.ec2.internal", true}, {"example.com", false},
    };
    for (const auto& [host, expected] : cases) EXPECT_EQ(is_private_host(host), expected) << host;
}

TEST(PrivateHost, GuardedParseMessages) {
    const std::pair<const char*, const char*> refused[] = {
        {"http://[::1]/", "URL points to a private/reserved address"},
        {"http://[fe80::1]/", "URL points to a private/reserved address"},
        {"http://[::ffff:192.168.1.1]/", "URL points to a private/reserved address"},
        {"http://127.0.0.1:8080/", "URL points to a private/reserved address"},
        {"http://2130706433/", "URL points to a private/reserved address"},
        {"http://0x7f.0.0.1/", "URL points to a private/reserved address"},
        {"http://0.0.0.0/", "URL points to a private/reserved address"},
        {"http://LOCALHOST/", "URL points to a private/reserved address"},
        {"http://169.254.169.254/latest/meta-data/", "URL points to a private/reserved address"},
        {"https://Metadata.Google.Internal/", "URL points to a private/reserved address"},
        {"example.com", "Invalid URL: relative URL without a base"},
        {"http://[::1", "Invalid URL: invalid IPv6 address"},
        {"mailto:a@example.com", "URL has no host"},
        {"data:text/html,<p>x</p>", "URL has no host"},
        {"file:///etc/passwd", "URL has no host"},
    };
    for (const auto& [input, message] : refused) {
        auto r = parse_guarded(input);
        ASSERT_FALSE(r) << input;
        EXPECT_EQ(r.error(), message) << input;
    }
    for (const char* ok : {"http://[::ffff:0:0]/", "http://0.0.0.1/", "http://172.32.0.1/", "ftp://example.com/"}) {
        EXPECT_TRUE(parse_guarded(ok)) << ok;
    }
}

TEST(PrivateHost, ConnectAddresses) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &v4.sin_addr);
    EXPECT_TRUE(is_private_address(reinterpret_cast<sockaddr*>(&v4), sizeof v4));
    inet_pton(AF_INET, "93.184.216.34", &v4.sin_addr);
    EXPECT_FALSE(is_private_address(reinterpret_cast<sockaddr*>(&v4), sizeof v4));
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "::ffff:10.0.0.1", &v6.sin6_addr);
    EXPECT_TRUE(is_private_address(reinterpret_cast<sockaddr*>(&v6), sizeof v6));
    inet_pton(AF_INET6, "2606:2800::1", &v6.sin6_addr);
    EXPECT_FALSE(is_private_address(reinterpret_cast<sockaddr*>(&v6), sizeof v6));
}

}  // namespace
