// A URL parser after the WHATWG URL Standard, for absolute URLs (no base): full host
// canonicalisation for the special schemes (lower-case ASCII domains through UTS-46, dotted-decimal
// IPv4 from any accepted form, compressed IPv6), percent-encoding of the other components, and the
// standard's serialisation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace veltrane::url {

enum class HostKind { Domain, Ipv4, Ipv6, Opaque, Empty };

struct Host {
    HostKind kind = HostKind::Empty;
    std::string text;  // the canonical text; an IPv6 address without its brackets
};

struct Url {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<Host> host;
    std::optional<std::uint16_t> port;  // absent for the scheme's default port
    std::string path;                   // serialised path ("/a/b") or opaque path
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool special() const;
    std::string serialize() const;
    // The serialisation without user name and password, for messages.
    std::string serialize_without_credentials() const;
};

// The error side is the parser's error text ("relative URL without a base", "empty host",
// "invalid port number", "invalid IPv4 address", "invalid IPv6 address", "invalid domain
// character", "invalid international domain name", "URLs more than 4 GB are not supported").
Result<Url> parse(std::string_view input);

// The host parser for a special scheme (percent-decoding, UTS-46, IPv4 and IPv6).
Result<Host> parse_special_host(std::string_view input);

std::optional<std::uint32_t> parse_ipv4(std::string_view input, bool* failure);
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
std::string serialize_ipv4(std::uint32_t addr);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& addr);

}  // namespace veltrane::url
