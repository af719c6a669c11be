// The private-address guard of page fetching: hosts that name the local machine, a private
// network or a cloud metadata service are refused, by their text and again at connect time.
#pragma once

#include <sys/socket.h>

#include <string_view>

#include "url/url.hpp"
#include "util/result.hpp"

namespace veltrane::url {

// True when the host must not be fetched. The host is a domain name or an IPv4 address in the
// parser's canonical form, or an IPv6 literal without its brackets. An IPv4-mapped or
// IPv4-compatible IPv6 literal is refused when its IPv4 part lies in 0.0.0.0/8, is the broadcast
// address or lies in a private range.
bool is_private_host(std::string_view host);

// For an address the client is about to connect to: the ranges above, every IPv4-mapped,
// IPv4-compatible, NAT64 or 6to4 address whose IPv4 part is refused, the special-purpose ranges
// that are not globally reachable, and the addresses of this machine's own interfaces.
bool is_private_address(const sockaddr* addr, socklen_t len);

// Whether one of this machine's interfaces holds the address (IPv4 or IPv6), read afresh on each
// call; true when the interface list cannot be read.
bool is_interface_address(const sockaddr* addr, socklen_t len);

// Parses the URL and applies the guard to its host. The error side is the message:
// "Invalid URL: {}", "URL has no host" or "URL points to a private/reserved address".
Result<Url> parse_guarded(std::string_view text, bool (*host_refused)(std::string_view) = &is_private_host);

// The host as the guard sees it: an IPv6 literal without brackets.
inline constexpr std::string_view kPrivateAddressMessage = "URL points to a private/reserved address";

}  // namespace veltrane::url
