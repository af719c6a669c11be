#include "url/guard.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>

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

bool private_v6(const std::array<std::uint8_t, 16>& b) {
    static constexpr std::array<std::uint8_t, 16> zero{};
    std::array<std::uint8_t, 16> loop{};
    loop[15] = 1;
    if (b == zero || b == loop) return true;
    if ((b[0] & 0xFE) == 0xFC) return true;                  // fc00::/7
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;  // fe80::/10
    bool mapped = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; }) && b[10] == 0xFF &&
                  b[11] == 0xFF;
    if (mapped) {
        std::uint32_t v4 = (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) | b[15];
        return in_private_v4_range(v4);
    }
    return false;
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
        return private_v4(ntohl(in->sin_addr.s_addr));
    }
    if (addr->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
        std::array<std::uint8_t, 16> b{};
        std::memcpy(b.data(), &in6->sin6_addr, 16);
        return private_v6(b);
    }
    // Other families (a local socket) never reach a page.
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
