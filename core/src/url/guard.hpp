// The private-address guard of page fetching: hosts that name the local machine, a private
// network or a cloud metadata service are refused, by their text and again at connect time.
#pragma once

#include <sys/socket.h>

#include <string_view>

#include "url/url.hpp"
#include "util/result.hpp"

namespace veltrane::url {

// True when the host must not be fetched. The host is a domain name or an IPv4 address in the
// parser's canonical form, or an IPv6 literal without its brackets.
bool is_private_host(std::string_view host);

// The same ranges for an address the client is about to connect to.
bool is_private_address(const sockaddr* addr, socklen_t len);

// Parses the URL and applies the guard to its host. The error side is the message:
// "Invalid URL: {}", "URL has no host" or "URL points to a private/reserved address".
Result<Url> parse_guarded(std::string_view text, bool (*host_refused)(std::string_view) = &is_private_host);

// The host as the guard sees it: an IPv6 literal without brackets.
inline constexpr std::string_view kPrivateAddressMessage = "URL points to a private/reserved address";

}  // namespace veltrane::url
