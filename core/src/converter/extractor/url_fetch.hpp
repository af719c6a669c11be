// Page fetching with its policy spelled out: the production road uses the private-address guard
// and the shared client; tests of the fetch path supply their own policy and client to reach a
// server on the loopback interface. Nothing outside the C++ tests uses the second form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "converter/error.hpp"
#include "http/client.hpp"
#include "util/result.hpp"

namespace veltrane::extractor {

inline constexpr std::uint64_t kMaxPageBytes = 52'428'800;

struct PageFetchPolicy {
    bool (*host_refused)(std::string_view host);
    http::RequestPolicy request;
    // When set, the page's host is resolved before anything is sent (through `request.resolve`
    // entries first, else the system resolver), every address is checked with it and the request
    // is pinned to those addresses. A proxy from the environment is then let through at connect
    // time: it carries the request, so the connect-time check never sees the page's addresses.
    bool (*origin_refused)(const sockaddr* addr, socklen_t len) = nullptr;
};

// The guard of the production road: is_private_host on the host, is_private_address on every
// address the host resolves to and on every address connected to but the proxy's, the 50 MB
// bound.
PageFetchPolicy guarded_page_policy();

Result<std::string, converter::ConvertError> fetch_page_text(std::string_view url, std::size_t max_chars,
                                                             const http::HttpClient& client,
                                                             const PageFetchPolicy& policy);

}  // namespace veltrane::extractor
