#include "http/client.hpp"

#include <curl/curl.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "http/curl_share.hpp"

namespace veltrane::http {

namespace {

struct Transfer {
    const RequestPolicy* policy = nullptr;
    bool follow_redirects = false;
    long status = 0;
    std::string reason;
    bool headers_done = false;  // the final header block has arrived
    bool refused_address = false;
    bool status_refused = false;
    bool too_large = false;
    std::uint64_t size = 0;
    bool announced = false;         // the final block announced its body length
    std::uint64_t announced_length = 0;
    bool location = false;          // the block names a Location
    std::string body;
};

// Whether the header line starts with `key` (a lower-case name and its colon), in any case.
bool has_name(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != key[i]) return false;
    }
    return true;
}

std::size_t header_cb(char* data, std::size_t size, std::size_t n, void* userp) {
    auto* t = static_cast<Transfer*>(userp);
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
        // A status line opens a header block (interim 1xx blocks come before the final one).
        std::size_t sp = line.find(' ');
        t->status = 0;
        t->reason.clear();
        t->announced = false;
        t->location = false;
        if (sp != std::string_view::npos) {
            std::size_t i = sp + 1;
            while (i < line.size() && line[i] >= '0' && line[i] <= '9') t->status = t->status * 10 + (line[i++] - '0');
            std::string_view reason = line.substr(std::min(i + 1, line.size()));
            while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.remove_suffix(1);
            t->reason = reason;
        }
        return size * n;
    }
    if (line == "\r\n" || line == "\n") {
        if (t->status >= 100 && t->status < 200) return size * n;
        // A redirect that libcurl goes on to follow (or refuses as one too many): the next block,
        // if any, is the next hop's answer.
        if (t->follow_redirects && t->location && t->status >= 300 && t->status < 400) return size * n;
        t->headers_done = true;
        if (t->status < 200 || t->status > 299) {
            t->status_refused = true;
            return 0;  // stops the transfer: an error page is not a document
        }
        if (t->announced && t->announced_length > t->policy->max_body_bytes) {
            // Refused before any body byte is read.
            t->too_large = true;
            t->size = t->announced_length;
            return 0;
        }
        return size * n;
    }
    constexpr std::string_view location = "location:";
    if (has_name(line, location) && line.find_first_not_of(" \t\r\n", location.size()) != std::string_view::npos) {
        t->location = true;  // libcurl follows only a Location with a value
    }
    // Content-Length, case-insensitively.
    constexpr std::string_view key = "content-length:";
    if (line.size() > key.size()) {
        bool match = true;
        for (std::size_t i = 0; i < key.size() && match; ++i) {
            char c = line[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            match = c == key[i];
        }
        if (match) {
            std::string_view v = line.substr(key.size());
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
            std::uint64_t len = 0;
            bool any = false, overflow = false;
            for (char c : v) {
                if (c < '0' || c > '9') break;
                any = true;
                if (len > (UINT64_MAX - 9) / 10) overflow = true;
                else len = len * 10 + static_cast<std::uint64_t>(c - '0');
            }
            if (any) {
                t->announced = true;
                t->announced_length = overflow ? UINT64_MAX : len;
            }
        }
    }
    return size * n;
}

std::size_t write_cb(char* data, std::size_t size, std::size_t n, void* userp) {
    auto* t = static_cast<Transfer*>(userp);
    std::size_t len = size * n;
    if (t->body.size() + len > t->policy->max_body_bytes) {
        t->too_large = true;
        t->size = t->body.size() + len;
        return 0;
    }
    t->body.append(data, len);
    return len;
}

curl_socket_t open_socket_cb(void* userp, curlsocktype purpose, curl_sockaddr* addr) {
    auto* t = static_cast<Transfer*>(userp);
    if (purpose == CURLSOCKTYPE_IPCXN && t->policy->address_refused &&
        t->policy->address_refused(&addr->addr, addr->addrlen)) {
        t->refused_address = true;
        return CURL_SOCKET_BAD;
    }
    return socket(addr->family, addr->socktype | SOCK_CLOEXEC, addr->protocol);
}

}  // namespace

struct HttpClient::Shared {
    CurlShare share;
};

HttpClient::HttpClient(ClientSettings settings) : settings_(settings), shared_(std::make_unique<Shared>()) {}

HttpClient::~HttpClient() = default;

Result<Response, FetchError> HttpClient::get(const url::Url& url, const RequestPolicy& policy) const {
    const std::string shown = url.serialize_without_credentials();
    const std::string for_url = " for url (" + shown + ")";
    if (url.scheme != "http" && url.scheme != "https") {
        return fail(FetchError{FetchError::Kind::Builder, "builder error" + for_url});
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return fail(FetchError{FetchError::Kind::Builder, "builder error" + for_url});
    Transfer t;
    t.policy = &policy;
    t.follow_redirects = settings_.max_redirects > 0;
    curl_slist* resolve = nullptr;
    for (const auto& entry : policy.resolve) resolve = curl_slist_append(resolve, entry.c_str());
    char errbuf[CURL_ERROR_SIZE] = {};
    const std::string target = url.serialize();
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy, CURLOPT_SHARE, shared_->share.handle());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, t.follow_redirects ? 1L : 0L);
    if (t.follow_redirects) curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(settings_.max_redirects));
    // Only the origin's answer reaches the header callback, never a proxy's answer to CONNECT: a
    // tunnel that fails is a failure to send.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, header_cb);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_cb);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, open_socket_cb);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
    if (resolve) curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
    CURLcode rc = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(resolve);

    if (t.refused_address) return fail(FetchError{FetchError::Kind::RefusedAddress, "refused address" + for_url});
    if (t.status_refused) {
        std::string status = std::to_string(t.status);
        if (!t.reason.empty()) status += " " + t.reason;
        return fail(FetchError{FetchError::Kind::Status, "status " + status + for_url, t.status});
    }
    if (t.too_large) return fail(FetchError{FetchError::Kind::TooLarge, "body too large" + for_url, t.status, t.size});
    if (rc != CURLE_OK) {
        std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        if (t.headers_done) {
            return fail(FetchError{FetchError::Kind::Body, "request or response body error" + for_url + ": " + detail});
        }
        if (rc == CURLE_TOO_MANY_REDIRECTS) {
            return fail(FetchError{FetchError::Kind::Send, "error following redirect" + for_url + ": " + detail});
        }
        if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_URL_MALFORMAT) {
            return fail(FetchError{FetchError::Kind::Builder, "builder error" + for_url + ": " + detail});
        }
        return fail(FetchError{FetchError::Kind::Send, "error sending request" + for_url + ": " + detail});
    }
    return Response{t.status, std::move(t.reason), std::move(t.body)};
}

namespace {

// The shared client with the guard of its build, made on first use. A child made by fork() starts
// with none: the parent's client, its share handle and their locks may have been in use by
// threads that do not exist in the child, so they stay untouched and leaked there, and the
// child's first fetch makes a fresh cell and a fresh client.
struct SharedClientCell {
    std::mutex mu;
    const HttpClient* client = nullptr;  // never freed
};

std::atomic<SharedClientCell*> g_client_cell{nullptr};

// Runs in the child right after fork(), where only the forking thread exists; it only stores.
void forget_parent_client() { g_client_cell.store(nullptr, std::memory_order_relaxed); }

// Registered when the library is loaded, before any client exists.
[[maybe_unused]] const int g_fork_handler = pthread_atfork(nullptr, nullptr, &forget_parent_client);

SharedClientCell& client_cell() {
    if (SharedClientCell* cell = g_client_cell.load(std::memory_order_acquire)) return *cell;
    auto fresh = std::make_unique<SharedClientCell>();
    SharedClientCell* expected = nullptr;
    if (g_client_cell.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) {
        return *fresh.release();
    }
    return *expected;  // another thread's cell came first
}

}  // namespace

const HttpClient& shared_http_client() {
    SharedClientCell& cell = client_cell();
    std::lock_guard lk(cell.mu);
    if (cell.client == nullptr) {
        try {
            cell.client = new HttpClient(ClientSettings{});
        } catch (const std::exception&) {
            throw std::runtime_error("failed to build shared HTTP client");
        }
    }
    return *cell.client;
}

}  // namespace veltrane::http
