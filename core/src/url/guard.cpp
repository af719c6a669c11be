#include "url/guard.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace veltrane::url {

namespace {

// The loopback name and the two names under which cloud platforms serve instance metadata.
constexpr std::string_view kRefusedNames[] = {"localhost", "metadata.google.internal", "instance-data.ec2.internal"};

// Exactly four decimal parts without leading zeros, each 0 to 255.
std::optional<std::uint32_t> parse_dotted_quad(std::string_view s) {
    std::uint32_t addr = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::size_t start = i;
        std::uint32_t v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) v = v * 10 + static_cast<std::uint32_t>(s[i++] - '0');
        std::size_t len = i - start;
        if (len == 0 || v > 255 || (len > 1 && s[start] == '0')) return std::nullopt;
        addr = (addr << 8) | v;
        ++parts;
        if (parts < 4) {
            if (i >= s.size() || s[i] != '.') return std::nullopt;
            ++i;
        }
    }
    if (i != s.size()) return std::nullopt;
    return addr;
}

bool in_private_v4_range(std::uint32_t a) {
    return (a >> 24) == 10 || (a >> 24) == 127 || (a >> 16) == 0xA9FE || (a >> 20) == 0xAC1 || (a >> 16) == 0xC0A8;
}

bool private_v4(std::uint32_t a) { return a == 0 || a == 0xFFFFFFFFu || in_private_v4_range(a); }

// The IPv4 part of an IPv4-mapped or IPv4-compatible address: on Linux a connection to
// ::ffff:0.0.0.0 lands on the local host like one to 0.0.0.0, so the whole of 0.0.0.0/8 counts.
bool private_embedded_v4(std::uint32_t a) { return (a >> 24) == 0 || private_v4(a); }

constexpr std::uint32_t v4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

struct V4Range {
    std::uint32_t base;
    int bits;
};

bool in_range(std::uint32_t a, V4Range r) { return (a >> (32 - r.bits)) == (r.base >> (32 - r.bits)); }

// Special-purpose ranges that are not globally reachable, beyond the private ones above.
constexpr V4Range kSpecialV4[] = {
    {v4(0, 0, 0, 0), 8},      {v4(100, 64, 0, 0), 10},   {v4(192, 0, 0, 0), 24}, {v4(192, 0, 2, 0), 24},
    {v4(198, 18, 0, 0), 15},  {v4(198, 51, 100, 0), 24}, {v4(203, 0, 113, 0), 24}, {v4(240, 0, 0, 0), 4},
};
// Globally reachable anycast services inside 192.0.0.0/24.
constexpr std::uint32_t kSpecialV4Exceptions[] = {v4(192, 0, 0, 9), v4(192, 0, 0, 10)};

using V6 = std::array<std::uint8_t, 16>;

std::uint32_t v4_at(const V6& b, std::size_t i) {
    return (std::uint32_t{b[i]} << 24) | (std::uint32_t{b[i + 1]} << 16) | (std::uint32_t{b[i + 2]} << 8) | b[i + 3];
}

bool zero_bytes(const V6& b, std::size_t from, std::size_t to) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t x) { return x == 0; });
}

bool mapped_v4(const V6& b) { return zero_bytes(b, 0, 10) && b[10] == 0xFF && b[11] == 0xFF; }
bool compatible_v4(const V6& b) { return zero_bytes(b, 0, 12); }  // ::a.b.c.d, :: and ::1 among them

// The first `bits` bits of `b` equal those of `prefix`.
bool has_prefix(const V6& b, const V6& prefix, int bits) {
    for (int i = 0; i < bits; ++i) {
        int mask = 0x80 >> (i % 8);
        if ((b[static_cast<std::size_t>(i / 8)] & mask) != (prefix[static_cast<std::size_t>(i / 8)] & mask)) return false;
    }
    return true;
}

// The ranges of the host check, shared by the connect-time check.
bool private_v6_common(const V6& b) {
    if ((b[0] & 0xFE) == 0xFC) return true;                  // fc00::/7
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;  // fe80::/10
    return false;
}

bool private_v6(const V6& b) {
    if (mapped_v4(b) || compatible_v4(b)) return private_embedded_v4(v4_at(b, 12));
    return private_v6_common(b);
}

struct V6Range {
    V6 prefix;
    int bits;
};

// Special-purpose ranges that are not globally reachable, and the globally reachable
// assignments inside 2001::/23.
const V6Range kSpecialV6[] = {
    {{0x00, 0x64, 0xff, 0x9b, 0x00, 0x01}, 48},  // 64:ff9b:1::/48, local-use translation
    {{0x01, 0x00}, 64},                          // 100::/64, discard-only
    {{0x20, 0x01}, 23},                          // 2001::/23, IETF protocol assignments
    {{0x20, 0x01, 0x0d, 0xb8}, 32},              // 2001:db8::/32, documentation
    {{0x3f, 0xff}, 20},                          // 3fff::/20, documentation
    {{0x5f, 0x00}, 16},                          // 5f00::/16, segment routing
};
const V6Range kSpecialV6Exceptions[] = {
    {{0x20, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}, 128},  // 2001:1::1
    {{0x20, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}, 128},  // 2001:1::2
    {{0x20, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03}, 128},  // 2001:1::3
    {{0x20, 0x01, 0x00, 0x03}, 32},                                        // 2001:3::/32
    {{0x20, 0x01, 0x00, 0x04, 0x01, 0x12}, 48},                            // 2001:4:112::/48
    {{0x20, 0x01, 0x00, 0x20}, 28},                                        // 2001:20::/28
    {{0x20, 0x01, 0x00, 0x30}, 28},                                        // 2001:30::/28
};
constexpr V6 kNat64Prefix{0x00, 0x64, 0xff, 0x9b};  // 64:ff9b::/96
constexpr V6 k6to4Prefix{0x20, 0x02};               // 2002::/16

// Whether one of this machine's interfaces holds the address (read afresh: interfaces change).
// When the list cannot be read the address counts as local.
bool local_interface_address(int family, const void* addr) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;
    bool found = false;
    for (const ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != family) continue;
        if (family == AF_INET) {
            found = std::memcmp(&reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, addr, 4) == 0;
        } else {
            found = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr, addr, 16) == 0;
        }
    }
    freeifaddrs(list);
    return found;
}

bool connect_refused_v4(std::uint32_t a) {
    if (private_v4(a)) return true;
    bool special = std::any_of(std::begin(kSpecialV4), std::end(kSpecialV4), [a](V4Range r) { return in_range(a, r); });
    if (special && std::find(std::begin(kSpecialV4Exceptions), std::end(kSpecialV4Exceptions), a) ==
                       std::end(kSpecialV4Exceptions)) {
        return true;
    }
    std::uint32_t net = htonl(a);
    return local_interface_address(AF_INET, &net);
}

bool connect_refused_v6(const V6& b) {
    // Addresses that carry an IPv4 address the connection ends up at: mapped, compatible,
    // NAT64 and 6to4.
    if (mapped_v4(b) || compatible_v4(b) || has_prefix(b, kNat64Prefix, 96)) return connect_refused_v4(v4_at(b, 12));
    if (has_prefix(b, k6to4Prefix, 16) && connect_refused_v4(v4_at(b, 2))) return true;
    if (private_v6_common(b)) return true;
    auto in = [&b](const V6Range& r) { return has_prefix(b, r.prefix, r.bits); };
    if (std::any_of(std::begin(kSpecialV6), std::end(kSpecialV6), in) &&
        std::none_of(std::begin(kSpecialV6Exceptions), std::end(kSpecialV6Exceptions), in)) {
        return true;
    }
    return local_interface_address(AF_INET6, b.data());
}

}  // namespace

bool is_private_host(std::string_view host) {
    if (auto v4 = parse_dotted_quad(host)) return private_v4(*v4);
    if (host.find(':') != std::string_view::npos && host.find('%') == std::string_view::npos) {
        std::string text(host);
        std::array<std::uint8_t, 16> b{};
        if (inet_pton(AF_INET6, text.c_str(), b.data()) == 1) return private_v6(b);
    }
    for (auto name : kRefusedNames) {
        if (host == name) return true;
    }
    return false;
}

bool is_private_address(const sockaddr* addr, socklen_t len) {
    if (addr == nullptr) return true;
    if (addr->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
        return connect_refused_v4(ntohl(in->sin_addr.s_addr));
    }
    if (addr->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
        std::array<std::uint8_t, 16> b{};
        std::memcpy(b.data(), &in6->sin6_addr, 16);
        return connect_refused_v6(b);
    }
    // Other families (a local socket) never reach a page.
    return true;
}

bool is_interface_address(const sockaddr* addr, socklen_t len) {
    if (addr == nullptr) return true;
    if (addr->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        return local_interface_address(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr);
    }
    if (addr->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        return local_interface_address(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr);
    }
    return true;
}

Result<Url> parse_guarded(std::string_view text, bool (*host_refused)(std::string_view)) {
    auto parsed = parse(text);
    if (!parsed) return fail("Invalid URL: " + parsed.error());
    if (!parsed->host || parsed->host->kind == HostKind::Empty) return fail(std::string("URL has no host"));
    if (host_refused(parsed->host->text)) return fail(std::string(kPrivateAddressMessage));
    return std::move(*parsed);
}

}  // namespace veltrane::url
