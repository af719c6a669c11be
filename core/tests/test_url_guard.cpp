#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <ifaddrs.h>

#include <cstring>
#include <string>

#include "url/guard.hpp"
#include "url/url.hpp"

using veltrane::url::is_interface_address;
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
        {"::ffff:0:0", true},       {"::ffff:808:808", false}, {"2001:db8::1", false},    {"localhost", true},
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
    for (const char* ok : {"http://0.0.0.1/", "http://172.32.0.1/", "ftp://example.com/", "http://[fec0::1]/",
                           "http://172.15.255.255/"}) {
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

// An IPv4-mapped or IPv4-compatible host is refused when its IPv4 part is: the whole of
// 0.0.0.0/8 and the broadcast address included, since on Linux ::ffff:0.0.0.0 reaches the local host.
TEST(PrivateHost, EmbeddedIpv4Addresses) {
    const std::pair<const char*, bool> hosts[] = {
        {"::ffff:0:0", true},       {"::ffff:0:1", true},      {"::ffff:ff:ffff", true},  {"::ffff:ffff:ffff", true},
        {"::ffff:a01:203", true},   {"::ffff:ac10:1", true},   {"::7f00:1", true},        {"::a00:1", true},
        {"::c0a8:101", true},       {"::ff:ffff", true},       {"::ffff:808:808", false}, {"::808:808", false},
        {"::ffff:100:0", false},    {"::ffff:ac20:1", false},  {"::1:0:0:0", false},
    };
    for (const auto& [host, expected] : hosts) EXPECT_EQ(is_private_host(host), expected) << host;
    for (const char* url : {"http://[::ffff:0:0]/", "http://[::ffff:0.0.0.0]/", "http://[::FFFF:0.0.0.0]:80/",
                            "http://[0:0:0:0:0:ffff:0.1.2.3]/", "http://[::ffff:255.255.255.255]/",
                            "http://[::ffff:ffff:ffff]/", "http://[::127.0.0.1]/", "http://[::10.0.0.1]/",
                            "http://[::0.0.0.2]/"}) {
        auto r = parse_guarded(url);
        ASSERT_FALSE(r) << url;
        EXPECT_EQ(r.error(), "URL points to a private/reserved address") << url;
    }
    for (const char* url : {"http://[::ffff:8.8.8.8]/", "http://[::8.8.8.8]/", "http://[::ffff:1.0.0.0]/"}) {
        EXPECT_TRUE(parse_guarded(url)) << url;
    }
}

// An address in text form as the client would connect to it.
struct SockAddr {
    sockaddr_storage storage{};
    socklen_t len = 0;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

SockAddr sock_addr(const char* text) {
    SockAddr a;
    auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
    if (inet_pton(AF_INET, text, &in->sin_addr) == 1) {
        in->sin_family = AF_INET;
        a.len = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, text, &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        a.len = sizeof(sockaddr_in6);
    } else {
        ADD_FAILURE() << "not an address: " << text;
    }
    return a;
}

// At connect time the special-purpose ranges that are not globally reachable are refused too, and
// every address that carries an IPv4 address refused there (mapped, compatible, NAT64, 6to4).
TEST(PrivateHost, ConnectRefusesSpecialPurposeRanges) {
    const std::pair<const char*, bool> cases[] = {
        {"0.0.0.0", true},           {"0.1.2.3", true},          {"1.0.0.1", false},          {"100.64.0.1", true},
        {"100.127.255.255", true},   {"100.63.255.255", false},  {"100.128.0.1", false},      {"192.0.0.1", true},
        {"192.0.0.255", true},       {"192.0.0.9", false},       {"192.0.1.1", false},        {"192.0.2.1", true},
        {"198.18.0.1", true},        {"198.19.255.255", true},   {"198.17.255.255", false},   {"198.20.0.1", false},
        {"198.51.100.7", true},      {"203.0.113.9", true},      {"203.0.114.1", false},      {"240.0.0.1", true},
        {"255.255.255.254", true},   {"239.255.255.255", false}, {"93.184.216.34", false},    {"172.16.5.4", true},
        {"::ffff:0.0.0.0", true},    {"::ffff:0.1.2.3", true},   {"::ffff:255.255.255.255", true},
        {"::ffff:100.64.0.1", true}, {"::ffff:192.0.2.1", true}, {"::ffff:8.8.8.8", false},   {"::127.0.0.1", true},
        {"::203.0.113.1", true},     {"::8.8.8.8", false},       {"::", true},                {"::1", true},
        {"64:ff9b::7f00:1", true},   {"64:ff9b::a00:1", true},   {"64:ff9b::808:808", false}, {"64:ff9b:1::1", true},
        {"64:ff9b:2::1", false},     {"100::1", true},           {"100::1:0:0:1", true},      {"100:0:0:1::1", false},
        {"2001::1", true},           {"2001:2::1", true},        {"2001:1ff::1", true},       {"2001:200::1", false},
        {"2001:1::1", false},        {"2001:1::4", true},        {"2001:3::1", false},        {"2001:4:112::1", false},
        {"2001:4:113::1", true},     {"2001:20::1", false},      {"2001:2f::1", false},       {"2001:30::1", false},
        {"2001:40::1", true},        {"2001:db8::1", true},      {"2001:db9::1", false},      {"2002:7f00:1::1", true},
        {"2002:c0a8:101::1", true},  {"2002:6440:1::1", true},   {"2002:808:808::1", false},  {"3fff::1", true},
        {"3fff:fff::1", true},       {"3fff:1000::1", false},    {"5f00::1", true},           {"5f01::1", false},
        {"fc00::1", true},           {"fe80::1", true},          {"2606:4700::1111", false},
    };
    for (const auto& [text, refused] : cases) {
        SockAddr a = sock_addr(text);
        EXPECT_EQ(is_private_address(a.get(), a.len), refused) << text;
    }
}

// Any address of this machine's interfaces is refused at connect time, whatever its range: a
// listener on the wildcard address is reached through each of them.
TEST(PrivateHost, ConnectRefusesTheMachinesOwnAddresses) {
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    int seen = 0;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (i->ifa_addr->sa_family == AF_INET) {
            sockaddr_in own{};
            std::memcpy(&own, i->ifa_addr, sizeof own);
            own.sin_port = htons(80);
            inet_ntop(AF_INET, &own.sin_addr, text, sizeof text);
            EXPECT_TRUE(is_interface_address(reinterpret_cast<sockaddr*>(&own), sizeof own)) << text;
            EXPECT_TRUE(is_private_address(reinterpret_cast<sockaddr*>(&own), sizeof own)) << text;
            SockAddr mapped = sock_addr(("::ffff:" + std::string(text)).c_str());
            EXPECT_TRUE(is_private_address(mapped.get(), mapped.len)) << "::ffff:" << text;
            ++seen;
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            sockaddr_in6 own{};
            std::memcpy(&own, i->ifa_addr, sizeof own);
            inet_ntop(AF_INET6, &own.sin6_addr, text, sizeof text);
            EXPECT_TRUE(is_interface_address(reinterpret_cast<sockaddr*>(&own), sizeof own)) << text;
            EXPECT_TRUE(is_private_address(reinterpret_cast<sockaddr*>(&own), sizeof own)) << text;
            ++seen;
        }
    }
    freeifaddrs(list);
    EXPECT_GT(seen, 0);  // the loopback interface at least
    for (const char* other : {"93.184.216.34", "2606:4700::1111"}) {
        SockAddr a = sock_addr(other);
        EXPECT_FALSE(is_interface_address(a.get(), a.len)) << other;
    }
}

}  // namespace
