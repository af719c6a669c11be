/*
 * Fetches a web page and returns its text under an address policy. The URL is first parsed with
 * the host check. Then, on a worker thread, checked_request resolves the page's host from a
 * numeric literal, a fixed resolve entry or the system resolver. It refuses the request if any
 * address fails origin_refused and pins the request to the checked addresses with a new resolve
 * entry. When the environment names a proxy, the connect-time check is wrapped so the proxy's
 * addresses pass. fetch_page_text maps each fetch failure kind to a conversion error, then decodes
 * the body lossily, turns the HTML into text, and cleans and truncates it.
 */
#include "converter/extractor/url_fetch.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "converter/extractor/cleanup.hpp"
#include "converter/extractor/extractor.hpp"
#include "converter/extractor/html.hpp"
#include "converter/extractor/utf8.hpp"
#include "runtime/runtime.hpp"
#include "url/guard.hpp"

namespace veltrane::extractor {

using converter::ConvertError;

namespace {

// An IPv4 or IPv6 address with room for either.
struct Address {
    sockaddr_storage storage{};
    socklen_t len = 0;

    const sockaddr* addr() const { return reinterpret_cast<const sockaddr*>(&storage); }
    bool same_host(const sockaddr* other, socklen_t other_len) const;
    std::string text() const;  // as curl's resolve entries take it: an IPv6 address in brackets
};

// Compares only the address bytes, not the port or IPv6 scope. A null pointer, a different family,
// or a length too short for the family's structure is never the same host.
bool Address::same_host(const sockaddr* other, socklen_t other_len) const {
    if (other == nullptr || other->sa_family != storage.ss_family) return false;
    if (other->sa_family == AF_INET && other_len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        return std::memcmp(&reinterpret_cast<const sockaddr_in*>(other)->sin_addr,
                           &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, sizeof(in_addr)) == 0;
    }
    if (other->sa_family == AF_INET6 && other_len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(other)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, sizeof(in6_addr)) == 0;
    }
    return false;
}

// Any family other than AF_INET is formatted as IPv6; the buffer is sized for the longest IPv6
// text, so either family fits.
std::string Address::text() const {
    char buf[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, buf, sizeof buf);
        return buf;
    }
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, buf, sizeof buf);
    return std::string("[") + buf + "]";
}

// A numeric IPv4 or IPv6 address (an IPv6 one with or without brackets).
std::optional<Address> numeric_address(std::string_view text) {
    // Strips one pair of brackets so "[::1]" and "::1" both parse; IPv4 is tried before IPv6.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    std::string s(text);
    Address a;
    // storage is zero-initialised, so the port and other sockaddr fields stay zero and only the
    // family and address are set.
    auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
    if (inet_pton(AF_INET, s.c_str(), &in->sin_addr) == 1) {
        in->sin_family = AF_INET;
        a.len = sizeof(sockaddr_in);
        return a;
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
    if (inet_pton(AF_INET6, s.c_str(), &in6->sin6_addr) == 1) {
        in6->sin6_family = AF_INET6;
        a.len = sizeof(sockaddr_in6);
        return a;
    }
    return std::nullopt;
}

// A linear scan that keeps first-seen order, which becomes the order of the pinned resolve entry;
// a repeat counts as one when same_host matches its address alone.
void add_unique(std::vector<Address>& out, const Address& a) {
    for (const auto& b : out) {
        if (b.same_host(a.addr(), a.len)) return;
    }
    out.push_back(a);
}

// The system resolver's addresses for the name; empty when it finds none.
std::vector<Address> resolve_name(const std::string& host) {
    std::vector<Address> out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // When the resolver fails, the empty vector returned here makes checked_request report "Could
    // not resolve host".
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return out;
    for (const addrinfo* i = list; i != nullptr; i = i->ai_next) {
        // Skips families other than IPv4 and IPv6 and any address too large for the storage;
        // repeated addresses are folded by add_unique.
        if ((i->ai_family != AF_INET && i->ai_family != AF_INET6) || i->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address a;
        std::memcpy(&a.storage, i->ai_addr, i->ai_addrlen);
        a.len = i->ai_addrlen;
        add_unique(out, a);
    }
    freeaddrinfo(list);
    return out;
}

// The addresses of a fixed "host:port:address[,address...]" entry for this host and port, if any.
std::optional<std::vector<Address>> fixed_addresses(const std::vector<std::string>& entries, const std::string& host,
                                                    std::uint16_t port) {
    // For host "h" and port 443 the key is "h:443:", and the trailing colon keeps port 44 from
    // matching 443.
    const std::string key = host + ":" + std::to_string(port) + ":";
    for (std::string_view entry : entries) {
        // A leading "+" is ignored when matching. Only the first matching entry is used. An entry
        // whose addresses all fail to parse gives an empty list rather than nullopt, so the
        // resolver is not asked and the request fails as unresolved.
        if (entry.starts_with("+")) entry.remove_prefix(1);
        if (!entry.starts_with(key)) continue;
        std::vector<Address> out;
        std::string_view rest = entry.substr(key.size());
        while (!rest.empty()) {
            std::size_t comma = rest.find(',');
            if (auto a = numeric_address(rest.substr(0, comma))) add_unique(out, *a);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        return out;
    }
    return std::nullopt;
}

// The proxy that libcurl takes from the environment for the scheme, as it looks for one: the
// scheme's variable (for http only the lower-case one), then all_proxy. Empty when none is set.
std::string environment_proxy(const std::string& scheme) {
    // Order for "https": https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY. For "http": http_proxy,
    // all_proxy, ALL_PROXY. The first non-empty value wins.
    std::vector<std::string> names = {scheme + "_proxy"};
    if (scheme != "http") {
        std::string upper = names[0];
        // ASCII-only upper-casing, independent of the locale.
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        names.push_back(upper);
    }
    names.push_back("all_proxy");
    names.push_back("ALL_PROXY");
    for (const auto& name : names) {
        const char* v = std::getenv(name.c_str());
        if (v != nullptr && *v != '\0') return v;
    }
    return {};
}

// The addresses of the proxy named by the text ("[scheme://][user@]host[:port]"), resolved here.
// A loopback name also stands for the loopback addresses, which libcurl gives it without asking
// the resolver.
std::vector<Address> proxy_addresses(const std::string& proxy) {
    std::vector<Address> out;
    std::size_t sep = proxy.find("://");
    auto parsed = url::parse("http://" + (sep == std::string::npos ? proxy : proxy.substr(sep + 3)));
    // An unparsable or host-less proxy yields no addresses, so the wrapped check lets nothing
    // extra through.
    if (!parsed || !parsed->host || parsed->host->kind == url::HostKind::Empty) return out;
    const std::string& host = parsed->host->text;
    if (auto a = numeric_address(host)) {
        out.push_back(*a);
        return out;
    }
    out = resolve_name(host);
    if (host == "localhost" || host.ends_with(".localhost")) {
        // Both literals parse, so the optional always holds a value here; add_unique keeps them
        // from repeating resolver results.
        for (const char* loop : {"127.0.0.1", "::1"}) add_unique(out, *numeric_address(loop));
    }
    return out;
}

// Resolves the page's host, checks every address, and pins the request to them; the connect-time
// check is widened to let the environment's proxy through. The error side is the failure the
// client would have given.
Result<http::RequestPolicy, http::FetchError> checked_request(const url::Url& target, const PageFetchPolicy& policy) {
    http::RequestPolicy request = policy.request;
    // Without origin_refused, or for a scheme other than http and https, the policy's request is
    // returned unchanged: no resolution, pinning or proxy exception.
    if (policy.origin_refused == nullptr || (target.scheme != "http" && target.scheme != "https")) return request;
    const std::string for_url = " for url (" + target.serialize_without_credentials() + ")";
    const std::string& host = target.host->text;
    // The port must match the one fixed_addresses and the pinned entry use. Without an explicit
    // port, https gives 443 and http gives 80.
    const std::uint16_t port = target.port ? *target.port : (target.scheme == "https" ? 443 : 80);

    std::vector<Address> addresses;
    bool pin = false;
    // Fixed entries are already in the request, so only resolver results set pin.
    if (target.host->kind == url::HostKind::Ipv4 || target.host->kind == url::HostKind::Ipv6) {
        if (auto a = numeric_address(host)) addresses.push_back(*a);
    } else if (auto fixed = fixed_addresses(request.resolve, host, port)) {
        addresses = std::move(*fixed);
    } else {
        addresses = resolve_name(host);
        pin = true;
    }
    if (addresses.empty()) {
        return fail(http::FetchError{http::FetchError::Kind::Send,
                                     "error sending request" + for_url + ": Could not resolve host: " + host});
    }
    // One refused address refuses the whole request, so a name resolving to both a public and a
    // private address is refused.
    for (const auto& a : addresses) {
        if (policy.origin_refused(a.addr(), a.len)) {
            return fail(http::FetchError{http::FetchError::Kind::RefusedAddress, "refused address" + for_url});
        }
    }
    if (pin) {
        std::string entry = host + ":" + std::to_string(port) + ":";
        for (std::size_t i = 0; i < addresses.size(); ++i) entry += (i ? "," : "") + addresses[i].text();
        request.resolve.push_back(std::move(entry));
    }

    // Direct connections go only to the addresses checked above; any other one is the proxy's.
    std::string proxy = environment_proxy(target.scheme);
    // The proxy's addresses are resolved once here, before the request, not at connect time.
    if (!proxy.empty() && request.address_refused) {
        std::vector<Address> proxy_at = proxy_addresses(proxy);
        // The wrapper takes ownership of the original check; a proxy address passes, and every
        // other address goes to the original check.
        request.address_refused = [proxy_at = std::move(proxy_at), inner = std::move(request.address_refused)](
                                      const sockaddr* addr, socklen_t len) {
            for (const auto& p : proxy_at) {
                if (p.same_host(addr, len)) return false;
            }
            return inner(addr, len);
        };
    }
    return request;
}

}  // namespace

PageFetchPolicy guarded_page_policy() {
    // Aggregate order is host_refused, request, origin_refused.
    PageFetchPolicy p{&url::is_private_host, {}, &url::is_private_address};
    p.request.address_refused = &url::is_private_address;
    // 52,428,800 bytes is 50 × 1024 × 1024, matching the "limit 50 MB" in the TooLarge message.
    p.request.max_body_bytes = kMaxPageBytes;
    return p;
}

Result<std::string, ConvertError> fetch_page_text(std::string_view text, std::size_t max_chars,
                                                  const http::HttpClient& client, const PageFetchPolicy& policy) {
    // Parse and host-refusal failures become extraction errors before any network use.
    auto parsed = url::parse_guarded(text, policy.host_refused);
    if (!parsed) return fail(ConvertError::extraction(std::move(parsed.error())));
    const url::Url& target = *parsed;

    // The request runs on a worker thread; the calling thread waits for its answer.
    auto joined = runtime::spawn([&client, &target, &policy]() -> Result<http::Response, http::FetchError> {
                      // The lambda captures by reference; the immediate .get() blocks until the
                      // worker finishes, so client, target and policy outlive it.
                      auto request = checked_request(target, policy);
                      if (!request) return fail(std::move(request.error()));
                      return client.get(target, *request);
                  }).get();
    // This error is the runtime's failure to run the task, distinct from the fetch's own error
    // held in answer.
    if (!joined) return fail(ConvertError::extraction("HTTP GET failed: " + joined.error().description));
    auto& answer = *joined;
    if (!answer) {
        const http::FetchError& e = answer.error();
        // Only Status becomes an HTTP error; every other kind becomes an extraction error.
        switch (e.kind) {
            case http::FetchError::Kind::RefusedAddress:
                return fail(ConvertError::extraction(std::string(url::kPrivateAddressMessage)));
            case http::FetchError::Kind::Status:
                return fail(ConvertError::http(e.text));
            case http::FetchError::Kind::TooLarge:
                return fail(ConvertError::extraction("URL response too large (" + std::to_string(e.size) +
                                                     " bytes, limit 50 MB)"));
            case http::FetchError::Kind::Body:
                return fail(ConvertError::extraction("response body failed: " + e.text));
            case http::FetchError::Kind::Builder:
            case http::FetchError::Kind::Send:
                return fail(ConvertError::extraction("HTTP GET failed: " + e.text));
        }
    }
    // Lossy decoding never fails. The raw body is released before html_to_text, so only the
    // decoded copy stays through the conversion.
    std::string page = decode_utf8_lossy(answer->body);
    answer->body.clear();
    answer->body.shrink_to_fit();
    return clean_and_truncate_text(html_to_text(page), max_chars);
}

Result<std::string, ConvertError> extract_text_from_url(std::string_view url, std::size_t max_chars) {
    // Built on the first call and reused by every later call.
    static const PageFetchPolicy policy = guarded_page_policy();
    return fetch_page_text(url, max_chars, http::shared_http_client(), policy);
}

}  // namespace veltrane::extractor
