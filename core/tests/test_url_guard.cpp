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
        // IPv4 number forms: fewer parts, octal and hexadecimal parts, an empty hexadecimal part.
        {"http://127.1/", "http://127.0.0.1/", nullptr},
        {"http://0x7F.0x0.0x0.0x1/", "http://127.0.0.1/", nullptr},
        {"http://017700000001/", "http://127.0.0.1/", nullptr},
        {"http://0x/", "http://0.0.0.0/", nullptr},
        {"http://1.16777215/", "http://1.255.255.255/", nullptr},
        {"http://1.16777216/", nullptr, "invalid IPv4 address"},
        {"http://4294967296/", nullptr, "invalid IPv4 address"},
        {"http://foo.09/", nullptr, "invalid IPv4 address"},
        {"http://foo.0x/", nullptr, "invalid IPv4 address"},
        {"http://00x7f.1/", nullptr, "invalid IPv4 address"},
        {"http://1.2.3.4.5.com/", "http://1.2.3.4.5.com/", nullptr},
        // IPv6 with an embedded IPv4 address.
        {"http://[::127.0.0.1]/", "http://[::7f00:1]/", nullptr},
        {"http://[1:2:3:4:5:6:1.2.3.4]/", "http://[1:2:3:4:5:6:102:304]/", nullptr},
        {"http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr, "invalid IPv6 address"},
        {"http://[::ffff:1.2.3]/", nullptr, "invalid IPv6 address"},
        {"http://[::ffff:01.2.3.4]/", nullptr, "invalid IPv6 address"},
        {"http://[::ffff:1.2.3.256]/", nullptr, "invalid IPv6 address"},
        {"http://[::1%25eth0]/", nullptr, "invalid IPv6 address"},
        {"http://[::0:0:0:0:0:0:0]/", "http://[::]/", nullptr},
        {"http://[::0:0:0:0:0:0:0:0]/", nullptr, "invalid IPv6 address"},
        // Percent-decoding and international names before the number check.
        {"http://%30x7f.1/", "http://127.0.0.1/", nullptr},
        {"http://ex%41mple.com/", "http://example.com/", nullptr},
        {"http://local%C2%ADhost/", "http://localhost/", nullptr},
        {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97\xE3\x80\x82\xEF\xBC\x90.0.1/", "http://127.0.0.1/", nullptr},
        {"http://%ff/", nullptr, "invalid international domain name"},
        {"http://%C2%AD/", nullptr, "invalid international domain name"},
        {"http://a\xE2\x80\x8D" "b.com/", nullptr, "invalid international domain name"},
        {"http://%EF%BC%85/", nullptr, "invalid domain character"},
        {"http://a%2Fb/", nullptr, "invalid domain character"},
        // The host is parsed before the port.
        {"http://%5B::1%5D/", nullptr, "invalid domain character"},
        {"http://a b:99999/", nullptr, "invalid domain character"},
        {"http://1.2.3.256:x/", nullptr, "invalid IPv4 address"},
        {"http://[::1]:x/", nullptr, "invalid port number"},
        {"http://h:0080/", "http://h/", nullptr},
        // A port without a host, and a last "@" that ends the user information.
        {"foo://:80/", nullptr, "empty host"},
        {"http://a@b@c/", "http://a%40b@c/", nullptr},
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
        {"http://127.1/", "URL points to a private/reserved address"},
        {"http://0177.0.0.1/", "URL points to a private/reserved address"},
        {"http://0xffffffff/", "URL points to a private/reserved address"},
        {"http://0x/", "URL points to a private/reserved address"},
        {"http://%31%30.0.0.1/", "URL points to a private/reserved address"},
        {"http://local%C2%ADhost/", "URL points to a private/reserved address"},
        {"http://\xEF\xBC\xAC\xEF\xBC\xAF\xEF\xBC\xA3\xEF\xBC\xA1\xEF\xBC\xAC\xEF\xBC\xA8\xEF\xBC\xAF\xEF\xBC\xB3\xEF\xBC\xB4/",
         "URL points to a private/reserved address"},
        {"http://[::ffff:7f00:1]/", "URL points to a private/reserved address"},
        {"http://[::FFFF:169.254.169.254]/", "URL points to a private/reserved address"},
        {"http://[fd12::1]/", "URL points to a private/reserved address"},
        {"http://%5B::1%5D/", "Invalid URL: invalid domain character"},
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
    for (const char* ok : {"http://[::ffff:0:0]/", "http://0.0.0.1/", "http://172.32.0.1/", "ftp://example.com/",
                           "http://[::ffff:ffff:ffff]/", "http://[::127.0.0.1]/", "http://[fec0::1]/", "http://172.15.255.255/"}) {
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
