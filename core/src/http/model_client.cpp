/*
 * Sends one POST through libcurl and follows redirects by hand, with a fresh easy handle per hop
 * attached to the client's share handle. post checks the URL and every header before anything is
 * sent. It then loops: build the header list, run the transfer with the time left before one
 * overall deadline, and either return the final answer or parse the Location and go round again.
 * header_cb and write_cb fill a Transfer for each hop. parse_target gives both the text shown in
 * messages and the origin that redirects must keep.
 */
#include "http/model_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>

#include "http/curl_share.hpp"

namespace veltrane::http {

namespace {

// Per-hop state filled by the callbacks; each loop pass makes a new one, so a redirect's body
// never joins the next answer's.
struct Transfer {
    long status = 0;
    bool headers_done = false;  // the final header block has arrived
    std::string body;
};

// Reads the status as the digits after the first space, e.g. "HTTP/1.1 204 No Content\r\n" gives
// 204. The blank line ending a block marks the headers done only when that block's status is 200
// or more, so a 100 Continue block does not count.
std::size_t header_cb(char* data, std::size_t size, std::size_t n, void* userp) {
    auto* t = static_cast<Transfer*>(userp);
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
        // A status line opens a header block; interim 1xx blocks come before the final one.
        t->status = 0;
        std::size_t i = line.find(' ');
        if (i != std::string_view::npos) {
            for (++i; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) t->status = t->status * 10 + (line[i] - '0');
        }
    } else if ((line == "\r\n" || line == "\n") && t->status >= 200) {
        t->headers_done = true;
    }
    // Returning less than size * n would make libcurl abort the transfer.
    return size * n;
}

std::size_t write_cb(char* data, std::size_t size, std::size_t n, void* userp) {
    static_cast<Transfer*>(userp)->body.append(data, size * n);
    return size * n;
}

// ASCII-only lowercasing that does not depend on the C locale; other bytes pass unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A parsed URL: its text without user and password (for messages) and its origin.
struct Target {
    std::string shown;
    std::string scheme, host, port;
    bool same_origin(const Target& o) const { return scheme == o.scheme && host == o.host && port == o.port; }
};

std::optional<Target> parse_target(const std::string& url) {
    CURLU* u = curl_url();
    if (u == nullptr) return std::nullopt;
    std::optional<Target> out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        auto part = [&](CURLUPart p, unsigned flags) -> std::optional<std::string> {
            char* v = nullptr;
            if (curl_url_get(u, p, &v, flags) != CURLUE_OK || v == nullptr) return std::nullopt;
            std::string s = v;
            curl_free(v);
            return s;
        };
        auto scheme = part(CURLUPART_SCHEME, 0);
        auto host = part(CURLUPART_HOST, 0);
        auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
        curl_url_set(u, CURLUPART_USER, nullptr, 0);
        curl_url_set(u, CURLUPART_PASSWORD, nullptr, 0);
        auto shown = part(CURLUPART_URL, 0);
        if (scheme && host && port && shown) out = Target{*shown, lower(*scheme), lower(*host), *port};
    }
    curl_url_cleanup(u);
    return out;
}

// A loopback name or address (an IPv6 one in brackets, as the URL gives it).
bool loopback_host(std::string h) {
    if (h == "localhost" || h.ends_with(".localhost")) return true;
    // inet_pton rejects the brackets, so they are stripped first.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    in_addr a4{};
    if (inet_pton(AF_INET, h.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, h.c_str(), &a6) == 1) {
        return IN6_IS_ADDR_LOOPBACK(&a6) || (IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
    }
    return false;
}

bool valid_header_name(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        // Rejects control bytes, space, DEL and higher bytes, the colon that ends a name, and the
        // semicolon that libcurl reads as the empty-value spelling.
        if (c <= ' ' || c >= 0x7F || c == ':' || c == ';') return false;
    }
    return true;
}

bool valid_header_value(std::string_view value) {
    // The explicit length 3 keeps the NUL in the set; a plain literal would stop before it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

struct ModelClient::Shared {
    CurlShare share;
};

ModelClient::ModelClient(ModelClientSettings settings) : settings_(settings), shared_(std::make_unique<Shared>()) {}

ModelClient::~ModelClient() = default;

Result<ModelResponse, std::string> ModelClient::post(std::string_view url_text, const HeaderList& headers,
                                                     std::string_view body) const {
    std::string url(url_text);
    std::optional<Target> origin = parse_target(url);
    // Only http and https are sent; a URL that does not parse is shown as the caller gave it.
    if (!origin || (origin->scheme != "http" && origin->scheme != "https")) {
        return fail("builder error for url (" + (origin ? origin->shown : url) + ")");
    }
    for (const auto& [name, value] : headers) {
        // The value is not shown: it may be a key.
        if (!valid_header_name(name) || !valid_header_value(value)) {
            return fail("builder error for url (" + origin->shown + "): invalid header `" + name + "`");
        }
    }

    // One deadline for the whole call, so each hop gets only the time the earlier hops left.
    const auto deadline = std::chrono::steady_clock::now() + settings_.total_timeout;
    Target current = *origin;
    bool is_post = true;
    bool drop_content_type = false;
    for (int redirects = 0;; ++redirects) {
        const std::string for_url = " for url (" + current.shown + ")";
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) return fail("error sending request" + for_url + ": operation timed out");

        CURL* easy = curl_easy_init();
        if (easy == nullptr) return fail("builder error" + for_url);
        curl_slist* list = nullptr;
        bool has_content_type = false;
        for (const auto& [name, value] : headers) {
            if (lower(name) == "content-type") {
                // After a switch to GET the caller's Content-Type is left out, since no body goes
                // with the request.
                if (drop_content_type) continue;
                has_content_type = true;
            }
            // "Name;" is libcurl's spelling of a header with an empty value ("Name:" removes it).
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            list = curl_slist_append(list, line.c_str());
        }
        // No headers of libcurl's own: no Accept, no Expect: 100-continue, no form content type.
        list = curl_slist_append(list, "Accept:");
        list = curl_slist_append(list, "Expect:");
        if (!has_content_type) list = curl_slist_append(list, "Content-Type:");

        Transfer t;
        char errbuf[CURL_ERROR_SIZE] = {};
        // url holds the current hop; the first pass sends the caller's text as given.
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_SHARE, shared_->share.handle());
        // Restricts the transfer to http and https.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // A service on this machine is reached directly: a proxy from the environment would see
        // the key and the document, in clear for an http service.
        if (loopback_host(origin->host)) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        // A proxy's answer to CONNECT is not the service's status: a tunnel that fails is a
        // failure to send, and only the origin's header blocks reach the callback.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // Keeps libcurl from using signals for its timeouts, which a program with several threads
        // needs.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
        // The total limit for this hop is what is left of the call's deadline.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
        if (is_post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // libcurl reads the body from the caller's memory without copying it, which works here
            // because perform returns before post does. The explicit size lets bytes after a NUL
            // go out too.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, header_cb);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_cb);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
        CURLcode rc = curl_easy_perform(easy);
        std::string location;
        if (rc == CURLE_OK) {
            char* loc = nullptr;
            // libcurl resolves the Location even with following turned off. The string belongs to
            // the handle, so it is copied before cleanup.
            if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &loc) == CURLE_OK && loc) location = loc;
        }
        curl_easy_cleanup(easy);
        curl_slist_free_all(list);

        if (rc != CURLE_OK) {
            std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
            // A failure before the final header block is a send error. After it, the status and
            // partial body are returned with body_error set.
            if (!t.headers_done) return fail("error sending request" + for_url + ": " + detail);
            return ModelResponse{t.status, std::move(t.body), "error reading response body" + for_url + ": " + detail};
        }
        const bool redirect = t.status == 301 || t.status == 302 || t.status == 303 || t.status == 307 || t.status == 308;
        // A 3xx without a Location, like any other status, is returned as the answer.
        if (!redirect || location.empty()) return ModelResponse{t.status, std::move(t.body), std::nullopt};

        std::optional<Target> next = parse_target(location);
        // Every hop is compared with the first URL's origin, so no chain of redirects can leave
        // it.
        if (!next || !next->same_origin(*origin)) {
            return fail("error following redirect" + for_url + ": redirect to another origin refused");
        }
        // With max_redirects 0 an in-origin 3xx fails here instead of being returned; with the
        // default 10, the eleventh redirect fails.
        if (redirects >= settings_.max_redirects) return fail("error following redirect" + for_url + ": too many redirects");
        // 301, 302 and 303 turn a POST into a GET without its body; 307 and 308 repeat it as it was.
        if (t.status == 303 || (is_post && (t.status == 301 || t.status == 302))) {
            // The switch is permanent: a later 307 or 308 repeats the GET.
            is_post = false;
            drop_content_type = true;
        }
        url = location;
        current = *next;
    }
}

}  // namespace veltrane::http
